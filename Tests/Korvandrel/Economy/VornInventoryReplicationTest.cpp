// The shop over the network: a client's buy, sell and swap calls cross as real packets, the server's
// inventory answers, and the slots and stash reach the client with each item resolved to that end's own
// catalog. Abusive calls, and item uses aimed at what they may not hit, change nothing.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/GameInstance.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Economy/VornEconomySubsystem.h"
#include "Korvandrel/Economy/VornInventoryComponent.h"
#include "Korvandrel/Economy/VornItemDefinition.h"
#include "Korvandrel/Economy/VornShop.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Engine/Abilities/AbilitySystemComponent.h"
#include "Korvandrel/VornGameplayTags.h"
#include "Korvandrel/Units/VornCommander.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornTestWorld.h"

namespace
{
	// Drives the shop from the client's end: a test calls a server function on the client's
	// controller, ticks the session with Settle, then compares the server's inventory, read
	// directly, with the copy that reached the client. SetUp puts one West commander by a West
	// shop with exactly 1000 gold and ticks once, so a test begins with the commander already
	// replicated. The log sink stays attached until TearDown, because refusals and purchases are
	// also checked by their text.
	class VornInventoryReplication : public testing::Test
	{
	protected:
		void SetUp() override
		{
			SavedVerbosity = LogVorn.GetVerbosity();
			LogVorn.SetVerbosity(ELogVerbosity::Verbose);
			FLog::AddSink(&Log);
			FVornNetSessionSettings Settings;
			Settings.GameModeClass = AVornGameMode::StaticClass();
			VornTest::WithoutPlayerUnits(Settings);
			Session = std::make_unique<FVornNetSession>(Settings);
			ASSERT_TRUE(Session->IsReady());

			UWorld* Server = Session->GetServerWorld();
			GameInstance = NewObject<UGameInstance>();
			GameInstance->Init();
			Server->SetGameInstance(GameInstance);

			Player = Cast<AVornPlayerController>(Session->GetServerController(0))->GetVornPlayerState();
			Player->SetTeam(EVornTeam::West);
			FActorSpawnParameters Deferred;
			// Construction is held back so that Team is already West when FinishSpawning runs.
			Deferred.bDeferConstruction = true;
			AVornShop* Shop = Server->SpawnActor<AVornShop>(FTransform(FVector::ZeroVector), Deferred);
			Shop->Team = EVornTeam::West;
			Shop->FinishSpawning(FTransform(FVector::ZeroVector));
			Commander = AVornGameMode::SpawnUnit(Server, AVornCommander::StaticClass(), FTransform(FVector(200.0, 0.0, 90.0)), EVornTeam::West,
				Player, 1);
			ASSERT_NE(Commander, nullptr);
			Player->SetCommander(Commander);
			// Adds the difference, so the balance is 1000 whatever the player began with: a start
			// of 600 would get 400.
			Player->AddGold(1000 - Player->GetGold(), true);
			Session->Tick(0.5f);
		}

		void TearDown() override
		{
			// The session goes first, because its server world still points at GameInstance.
			Session.reset();
			GameInstance->Shutdown();
			GameInstance->MarkAsGarbage();
			FLog::RemoveSink(&Log);
			LogVorn.SetVerbosity(SavedVerbosity);
		}

		AVornPlayerController* Client() const { return Cast<AVornPlayerController>(Session->GetClientController(0)); }
		// Walks the client's world, so the result is the replicated component and not the
		// server's. Null until a commander with an inventory has arrived.
		UVornInventoryComponent* ClientInventory() const
		{
			for (TActorIterator<AVornCommander> It(Session->GetClientWorld(0)); It; ++It)
				if (It->GetInventory()) return It->GetInventory();
			return nullptr;
		}
		// Limited calls are admitted a few a second.
		void Settle() { Session->Tick(1.2f); }

		std::unique_ptr<FVornNetSession> Session;
		UGameInstance* GameInstance = nullptr;
		AVornPlayerState* Player = nullptr;
		AVornUnitBase* Commander = nullptr;
		FVornTestLogSink Log;
		ELogVerbosity SavedVerbosity = ELogVerbosity::Log;
	};
}

TEST_F(VornInventoryReplication, ABuyCrossesTheNetworkAndTheSlotReachesTheClient)
{
	ASSERT_NE(ClientInventory(), nullptr);
	int32 ClientChanges = 0;
	ClientInventory()->OnInventoryChanged.AddLambda([&ClientChanges]() { ++ClientChanges; });
	Client()->ServerBuyItem(FName("bandagem"));
	Client()->ServerBuyItem(FName("fuzil_barato"));
	Settle();
	// The server's component is read straight from memory, without a network step, and serves as
	// the reference for the client's copy.
	const UVornInventoryComponent* ServerSide = Commander->GetInventory();
	ASSERT_NE(ServerSide->GetItem(0), nullptr);
	EXPECT_EQ(ServerSide->GetItem(0)->ItemId, FName("bandagem"));
	// The prices come from the catalog items in slots 0 and 1, so the check also fails if the
	// second buy did not land.
	EXPECT_EQ(Player->GetGold(), 1000 - ServerSide->GetItem(0)->Cost - ServerSide->GetItem(1)->Cost);
	EXPECT_TRUE(Log.Contains("Loja: Comprou Bandagem")) << "the client's shop line";

	const UVornInventoryComponent* ClientSide = ClientInventory();
	ASSERT_NE(ClientSide, nullptr);
	ASSERT_NE(ClientSide->GetItem(0), nullptr);
	EXPECT_EQ(ClientSide->GetItem(0)->ItemId, FName("bandagem"));
	EXPECT_EQ(ClientSide->GetCharges(0), 1);
	EXPECT_EQ(ClientSide->GetSlotAbilityHandle(0), -1) << "grants stay on the server";
	EXPECT_GE(ClientChanges, 1) << "the HUD hears of the change";

	Client()->ServerSwapItems(0, 7);
	Settle();
	ASSERT_NE(ClientSide->GetItem(7), nullptr);
	EXPECT_EQ(ClientSide->GetItem(7)->ItemId, FName("bandagem"));
	Client()->ServerSellItem(7);
	Settle();
	EXPECT_EQ(ClientSide->GetItem(7), nullptr);
	// At most three Settles, 3.6 s, separate the buy from the sale, well inside the ten-second
	// full refund, and the swap to slot 7 must not have cost that refund. Only the rifle in slot 1
	// remains paid for.
	EXPECT_EQ(Player->GetGold(), 1000 - ServerSide->GetItem(1)->Cost) << "sold at once: the full price back";
}

TEST_F(VornInventoryReplication, AbusiveCallsChangeNothing)
{
	// One honest purchase comes first, so the bad calls have gold and an item they could damage.
	Client()->ServerBuyItem(FName("bandagem"));
	Settle();
	const int32 Gold = Player->GetGold();
	const UVornInventoryComponent* ServerSide = Commander->GetInventory();
	// Copied by value: a reference would follow any change to the slot and the later comparison
	// would prove nothing.
	const FVornItemSlot Held = ServerSide->GetSlots()[0];

	const FString Long(5000, 'x');
	// An oversized id, terminal control bytes, a line break that could start a forged log line, an
	// empty id, the prize that is not for sale, and an id expected to buy nothing.
	const FString Cases[] = {Long, "\x1b[31mbandagem\n", "bandagem\r\nFALSO: ouro", "", "radio_aereo", "Granada"};
	for (const FString& Id : Cases)
	{
		Client()->ServerBuyItem(FName(Id));
		// Settling after each call lets the limiter admit the next one, so an id is refused for
		// what it is and not for coming too fast.
		Settle();
	}
	// Valid slots are 0 to 8, so 9 is the first index past the end.
	for (const int32 Slot : {-1, 9, 1 << 30, INT32_MIN}) Client()->ServerSellItem(Slot);
	Settle();
	// A target of -1 asks the server to pick a slot, so -1 is tried with a bad source and -2
	// stands for a negative that has no meaning.
	for (const auto& [From, To] : {std::pair{-5, 100}, {0, 0}, {9, 0}, {INT32_MAX, -1}, {0, -2}})
	{
		Client()->ServerSwapItems(From, To);
		Settle();
	}
	EXPECT_EQ(Player->GetGold(), Gold);
	EXPECT_EQ(ServerSide->GetSlots()[0].Item.Get(), Held.Item.Get());
	for (int32 Slot = 1; Slot < UVornInventoryComponent::SlotCount; ++Slot) EXPECT_EQ(ServerSide->GetItem(Slot), nullptr) << Slot;
	EXPECT_FALSE(ServerSide->HasStash());
	EXPECT_TRUE(Log.Contains("Loja: Radio de Apoio Aereo nao se compra: e premio do Hangar de Drones"));
}

TEST_F(VornInventoryReplication, ItemUsesSentAsOrdersAreCheckedOnTheServer)
{
	UVornEconomySubsystem* Economy = UVornEconomySubsystem::Get(Session->GetServerWorld());
	ASSERT_NE(Economy, nullptr);
	UVornInventoryComponent* Items = Commander->GetInventory();
	// The gifts land in slots 0, 1 and 2, which orders address as ability indexes 10, 11 and 12.
	for (const char* Id : {"uplink_satelite", "supressor", "bandagem"}) ASSERT_TRUE(Items->GiveItem(Economy->FindItem(FName(Id))));
	AVornUnitBase* Ally = AVornGameMode::SpawnUnit(Session->GetServerWorld(), AVornUnitBase::StaticClass(), FTransform(FVector(500.0, 0.0, 90.0)),
		EVornTeam::West, nullptr, 1);
	// Health is lowered so that the bandage's healing can show at the end.
	Commander->GetAbilitySystemComponent()->SetNumericAttributeBase(UVornAttributeSet::GetHealthAttribute(), 100.f);
	Session->Tick(0.5f);

	// Pairs the two copies of an actor by name, since their pointers differ between worlds. Null
	// if the client has no such unit.
	auto ClientUnit = [this](const AActor* ServerActor) -> AVornUnitBase* {
		for (TActorIterator<AVornUnitBase> It(Session->GetClientWorld(0)); It; ++It)
			if (It->GetName() == ServerActor->GetName()) return *It;
		return nullptr;
	};
	AVornUnitBase* Mine = ClientUnit(Commander);
	ASSERT_NE(Mine, nullptr);
	auto Send = [&](int32 AbilityIndex, const FVector& Point, AActor* Target) {
		FVornOrder Order;
		Order.Type = EVornOrderType::CastAbility;
		Order.AbilityIndex = AbilityIndex;
		Order.TargetLocation = Point;
		Order.TargetActor = Target;
		Client()->ServerIssueOrder(TArray<AVornUnitBase*>{Mine}, Order, false);
		Settle();
	};
	const FVector Start = Commander->GetActorLocation();
	const double Infinity = std::numeric_limits<double>::infinity();
	Send(10, FVector(Infinity, 0.0, 0.0), nullptr);
	Send(10, FVector(0.0, -Infinity, 0.0), nullptr);
	Send(11, Ally->GetActorLocation(), ClientUnit(Ally));
	// Indexes 17 and 16 would mean slots 7 and 6, which lie in the backpack, beyond the active row
	// of 0 to 5.
	Send(17, FVector::ZeroVector, nullptr);
	Send(16, FVector::ZeroVector, nullptr);
	// A position turned infinite or NaN fails this too, because neither compares as less than 1.
	EXPECT_LT(FVector::Dist2D(Commander->GetActorLocation(), Start), 1.0) << "no jump to a point that is no number";
	EXPECT_FALSE(Ally->HasStateTag(TAG_State_Silenced)) << "the suppressor never silences an ally";
	EXPECT_EQ(Items->GetCharges(1), 1);
	for (const int32 Slot : {10, 11}) EXPECT_FALSE(Commander->HasStateTag(UVornGameplayAbility::GetCooldownTagForSlot(Slot))) << Slot;

	// The valid use shows that orders do arrive, so the refusals above are not just lost packets.
	Send(12, FVector::ZeroVector, nullptr);
	EXPECT_EQ(Items->GetItem(2), nullptr) << "a sound use goes through: the bandage was spent";
	EXPECT_GT(Commander->GetHealth(), 100.f);
}

TEST(VornClientItemIdText, ControlCharactersGoAndLongIdsAreCut)
{
	// The limit is 64 bytes and a character is not split. With 63 x's the two-byte character would
	// fill bytes 64 and 65, so it is dropped whole; with 62 it ends exactly at 64 and stays. The
	// "abc" is a separate literal because its letters are hex digits and would extend the escape
	// before it.
	const std::pair<FString, FString> Cases[] = {
		{"bandagem", "bandagem"},
		{"\x1b[31mban\ndagem\x7f", "[31mbandagem"},
		{FString(100, 'x'), FString(64, 'x') + "..."},
		{FString(63, 'x') + "\xc3\xa7" + "abc", FString(63, 'x') + "..."},
		{FString(62, 'x') + "\xc3\xa7" + "abc", FString(62, 'x') + "\xc3\xa7" + "..."},
		{"", ""},
	};
	for (const auto& [In, Out] : Cases) EXPECT_EQ(UVornEconomySubsystem::MakeClientItemIdText(In), Out) << In;
}
