// The attribute set over the loopback network: clients receive the server's values and hear them
// through their component; the meta attribute stays on the server.
#include "VornAbilityTestWorld.h"

#include "Common/VornNetSession.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"

namespace
{
	using FAttrs = UVornAttributeSet;
}

// A replicated unit whose attribute set travels with it, the way units register theirs.
class AVornAbilityNetTestUnit : public AVornAbilityTestUnit
{
	VORN_CLASS(AVornAbilityNetTestUnit, AVornAbilityTestUnit)

public:
	AVornAbilityNetTestUnit()
	{
		SetReplicates(true);
		bAlwaysRelevant = true;
		AddReplicatedSubObject(Attributes);
	}
};

VORN_IMPLEMENT_CLASS(AVornAbilityNetTestUnit)

TEST(VornAttributeSetReplication, ClientsFollowTheServerAndNeverSeeIncomingDamage)
{
	FVornNetSession Session;
	ASSERT_TRUE(Session.IsReady());
	AVornAbilityNetTestUnit* Server = Session.SpawnServerActor<AVornAbilityNetTestUnit>();
	ASSERT_TRUE(Session.TickUntil([&] { return Session.FindClientActor(0, Server) != nullptr; }, 2.f));
	AVornAbilityNetTestUnit* Client = Session.FindClientActor<AVornAbilityNetTestUnit>(0, Server);
	ASSERT_NE(Client, nullptr);
	EXPECT_EQ(Session.FindClientObject(0, Server->Attributes), Client->Attributes);

	TArray<FOnAttributeChangeData> Heard;
	Client->AbilitySystem->GetGameplayAttributeValueChangeDelegate(FAttrs::GetHealthAttribute()).AddLambda(
		[&Heard](const FOnAttributeChangeData& Change) { Heard.push_back(Change); });

	Server->Attributes->SetHealth(320.f);
	// A stat bonus changes only the current value: the client takes it as it arrives.
	VornGameplayEffects::ApplyStatsEffect(Server->AbilitySystem, FVornStatValues{100.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 40.f});
	// Written without an execution, so it stays on the server's set; it must not cross.
	Server->Attributes->SetIncomingDamage(25.f);
	ASSERT_TRUE(Session.TickUntil([&] { return Client->Attributes->GetHealth() == 320.f; }, 2.f));
	Session.Tick(0.25f);

	EXPECT_FLOAT_EQ(Client->Attributes->GetMaxHealth(), 600.f);
	EXPECT_FLOAT_EQ(Client->Attributes->GetMoveSpeed(), 340.f);
	EXPECT_FLOAT_EQ(Client->AbilitySystem->GetNumericAttribute(FAttrs::GetMoveSpeedAttribute()), 340.f);
	EXPECT_FLOAT_EQ(Client->Attributes->GetIncomingDamage(), 0.f);
	ASSERT_EQ(Heard.size(), 1u) << "the rep-notify reaches the client's listeners once";
	EXPECT_FLOAT_EQ(Heard[0].OldValue, 500.f);
	EXPECT_FLOAT_EQ(Heard[0].NewValue, 320.f);
	EXPECT_EQ(Client->AbilitySystem->GetNumActiveGameplayEffects(), 0) << "Minimal: no active effects cross";
}
