// The squad's entries reach a client as the server changes them, over the loopback network.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Squad/VornSquadComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"

namespace
{
	FVornNetSessionSettings SquadSession()
	{
		FVornNetSessionSettings Settings;
		Settings.GameModeClass = AVornGameMode::StaticClass();
		return Settings;
	}

	// Kind, team, relevance and the squad component are all set between the deferred spawn and
	// FinishSpawning, so they are in place before the spawn completes. Being always relevant, the
	// unit reaches the client whatever its distance.
	AVornUnitBase* SpawnUnit(UWorld* World, EVornUnitKind Kind, const FVector& Location, UVornSquadComponent** OutSquad = nullptr)
	{
		const FTransform Transform(Location);
		AVornUnitBase* Unit =
			World->SpawnActorDeferred<AVornUnitBase>(AVornUnitBase::StaticClass(), Transform, nullptr, nullptr, ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
		Unit->UnitKind = Kind;
		Unit->bAlwaysRelevant = true;
		Unit->SetTeam(EVornTeam::West);
		if (OutSquad)
		{
			*OutSquad = NewObject<UVornSquadComponent>(Unit);
			(*OutSquad)->RegisterComponent();
		}
		Unit->FinishSpawning(Transform);
		Unit->GetOrderComponent()->bAutoAttack = false;
		return Unit;
	}

	// Accepts null because the client's copy of a unit may not have arrived yet.
	UVornSquadComponent* FindSquad(const AVornUnitBase* Unit)
	{
		return Unit ? Unit->FindComponentByClass<UVornSquadComponent>() : nullptr;
	}
}

TEST(VornSquadReplication, ClientsSeeTheSoldiersAndTheirModes)
{
	FVornNetSession Session(SquadSession());
	ASSERT_TRUE(Session.IsReady());
	UVornSquadComponent* Squad = nullptr;
	AVornUnitBase* Commander = SpawnUnit(Session.GetServerWorld(), EVornUnitKind::Commander, FVector(0, 0, 100), &Squad);
	AVornUnitBase* Soldier = SpawnUnit(Session.GetServerWorld(), EVornUnitKind::SquadSoldier, FVector(-200, 0, 100));
	Squad->AddSoldier(Soldier);
	Squad->SetSoldierMode(Soldier, EVornSquadMode::Free, "ordem direta");

	// Looks the client's commander up afresh on every call and gives null until its squad
	// component is there. The pointer leads to the live array, so later calls see replicated
	// changes.
	auto ClientEntries = [&]() -> const TArray<FVornSquadEntry>* {
		const UVornSquadComponent* Copy = FindSquad(Session.FindClientActor<AVornUnitBase>(0, Commander));
		return Copy ? &Copy->Entries : nullptr;
	};
	ASSERT_TRUE(Session.TickUntil([&] { return ClientEntries() && ClientEntries()->size() == 1; }, 2.f));
	const AVornUnitBase* ClientSoldier = Session.FindClientActor<AVornUnitBase>(0, Soldier);
	ASSERT_NE(ClientSoldier, nullptr);
	// The entry must refer to the client's own copy of the soldier, not to the server's actor.
	EXPECT_EQ((*ClientEntries())[0].Soldier.Get(), ClientSoldier);
	// GetMode also answers Free for a unit outside the squad, so it is the entry checks above that
	// prove membership.
	EXPECT_EQ(FindSquad(Session.FindClientActor<AVornUnitBase>(0, Commander))->GetMode(ClientSoldier), EVornSquadMode::Free);

	// A later mode change travels too.
	Squad->SetSoldierMode(Soldier, EVornSquadMode::Defensive, "Ctrl+D");
	// Waits up to two seconds, since the change needs ticks to cross the network. Reading element
	// 0 relies on the single entry asserted earlier.
	EXPECT_TRUE(Session.TickUntil([&] { return ClientEntries() && (*ClientEntries())[0].Mode == EVornSquadMode::Defensive; }, 2.f));
}
