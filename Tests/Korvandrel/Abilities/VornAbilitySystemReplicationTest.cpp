// The game's component over the loopback network with two clients, the second owning the unit: cooldowns
// reach the owner's machine once the unit is player-owned (Mixed), the attributes reach everyone.
#include "VornAbilityTestWorld.h"

#include "Common/VornNetSession.h"
#include "Engine/Framework/PlayerController.h"
#include "Korvandrel/Abilities/VornAbilityTypes.h"
#include "Korvandrel/Abilities/VornGameplayEffects.h"
#include "Korvandrel/VornGameplayTags.h"

namespace
{
	using FAttrs = UVornAttributeSet;
	constexpr int32 OtherClient = 0;
	constexpr int32 OwnerClient = 1;
}

// A replicated unit owned by a player's connection, with its attribute set as a subobject.
class AVornAbilityOwnedNetTestUnit : public AVornAbilityTestUnit
{
	VORN_CLASS(AVornAbilityOwnedNetTestUnit, AVornAbilityTestUnit)

public:
	AVornAbilityOwnedNetTestUnit()
	{
		SetReplicates(true);
		bAlwaysRelevant = true;
		AddReplicatedSubObject(Attributes);
	}
};

VORN_IMPLEMENT_CLASS(AVornAbilityOwnedNetTestUnit)

TEST(VornAbilitySystemReplication, CooldownsReachTheOwningPlayerOnlyOnceMixedAndAttributesReachAll)
{
	FVornNetSession Session;
	ASSERT_TRUE(Session.IsReady());
	// The owner joins later, so its clock differs from the server's.
	Session.Tick(2.f);
	ASSERT_EQ(Session.AddClient(), OwnerClient);
	ASSERT_TRUE(Session.TickUntil([&] { return Session.GetServerController(OwnerClient) && Session.GetClientController(OwnerClient); }, 2.f));
	AVornAbilityOwnedNetTestUnit* Server =
		Session.SpawnServerActor<AVornAbilityOwnedNetTestUnit>(FVector::ZeroVector, Session.GetServerController(OwnerClient));
	ASSERT_TRUE(Session.TickUntil([&] { return Session.FindClientActor(OwnerClient, Server) && Session.FindClientActor(OtherClient, Server); }, 2.f));
	UVornAbilitySystemComponent* Owner = Session.FindClientActor<AVornAbilityOwnedNetTestUnit>(OwnerClient, Server)->AbilitySystem;
	UVornAbilitySystemComponent* Other = Session.FindClientActor<AVornAbilityOwnedNetTestUnit>(OtherClient, Server)->AbilitySystem;
	Session.Tick(0.5f);

	auto ApplyCooldown = [&](float Seconds) {
		UAbilitySystemComponent* ASC = Server->AbilitySystem;
		FGameplayEffectSpecHandle Spec = ASC->MakeOutgoingSpec(UGE_VornCooldown::StaticClass(), 1.f, ASC->MakeEffectContext());
		Spec.Data->DynamicGrantedTags.AddTag(TAG_Cooldown_Ability_Q);
		Spec.Data->SetSetByCallerMagnitude(NAME_Data_Cooldown, Seconds);
		return ASC->ApplyGameplayEffectSpecToSelf(*Spec.Data);
	};

	// Not player-owned yet (Minimal): the cooldown stays on the server.
	ASSERT_EQ(Server->AbilitySystem->GetReplicationMode(), EGameplayEffectReplicationMode::Minimal);
	const FActiveGameplayEffectHandle First = ApplyCooldown(6.f);
	ASSERT_TRUE(First.IsValid());
	Session.Tick(0.5f);
	EXPECT_FLOAT_EQ(Owner->GetCooldownRemaining(TAG_Cooldown_Ability_Q), 0.f);
	Server->AbilitySystem->RemoveActiveGameplayEffect(First);

	// What the unit does when a player takes it over.
	Server->AbilitySystem->SetReplicationMode(EGameplayEffectReplicationMode::Mixed);
	ASSERT_TRUE(ApplyCooldown(6.f).IsValid());
	VornGameplayEffects::ApplyStatsEffect(Server->AbilitySystem, FVornStatValues{100.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 40.f});
	Session.Tick(1.f);

	const float ServerRemaining = Server->AbilitySystem->GetCooldownRemaining(TAG_Cooldown_Ability_Q);
	EXPECT_NEAR(ServerRemaining, 5.f, 0.1f);
	EXPECT_NEAR(Owner->GetCooldownRemaining(TAG_Cooldown_Ability_Q), ServerRemaining, 0.15f);
	EXPECT_TRUE(Owner->HasMatchingGameplayTag(TAG_Cooldown_Ability_Q));
	EXPECT_EQ(Owner->GetNumActiveGameplayEffects(), 2);
	EXPECT_FLOAT_EQ(Other->GetCooldownRemaining(TAG_Cooldown_Ability_Q), 0.f);
	EXPECT_FALSE(Other->HasMatchingGameplayTag(TAG_Cooldown_Ability_Q));
	EXPECT_EQ(Other->GetNumActiveGameplayEffects(), 0);
	for (UVornAbilitySystemComponent* Client : {Owner, Other})
	{
		EXPECT_FLOAT_EQ(Client->GetNumericAttribute(FAttrs::GetMaxHealthAttribute()), 600.f) << "attributes reach every client";
		EXPECT_FLOAT_EQ(Client->GetNumericAttribute(FAttrs::GetMoveSpeedAttribute()), 340.f);
	}

	// The copy goes when the server's cooldown runs out.
	ASSERT_TRUE(Session.TickUntil([&] { return !Owner->HasMatchingGameplayTag(TAG_Cooldown_Ability_Q); }, 6.f));
	EXPECT_FLOAT_EQ(Owner->GetCooldownRemaining(TAG_Cooldown_Ability_Q), 0.f);
	EXPECT_EQ(Owner->GetNumActiveGameplayEffects(), 1) << "the stats effect stays";
}
