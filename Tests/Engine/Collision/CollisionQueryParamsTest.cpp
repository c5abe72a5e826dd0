// Query parameters kept from one query to the next: what they ignore is always what fresh ones would.
#include "CollisionTestWorld.h"

#include "Engine/Collision/CollisionQueryParams.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Object/WeakObjectPtr.h"

using CollisionQueryParams = FCollisionTestWorld;

TEST_F(CollisionQueryParams, KeptParametersIgnoreWhatFreshOnesWouldWhoeverUsedThemBefore)
{
	MakeArena();
	TArray<UPrimitiveComponent*> Components;
	for (int32 I = 0; I < 4; ++I) Components.push_back(AddCapsule(FVector(-1500 + 300 * I, 1500, 92), 40, 90));
	auto ActorOf = [&](int32 Pick) -> const AActor* { return Pick < 4 ? Components[Pick]->GetOwner() : nullptr; };

	// Mostly an actor alone after another actor alone (units taking turns), now and then with lists of
	// their own, an actor ignoring itself twice over, or none at all.
	FRandomStream Stream(11);
	FCollisionQueryParams Kept(FName("Kept"));
	for (int32 Step = 0; Step < 2000; ++Step)
	{
		const AActor* Actor = ActorOf(Stream.RandRange(0, 4));
		TArray<TWeakObjectPtr<AActor>> Actors;
		TArray<TWeakObjectPtr<UPrimitiveComponent>> IgnoredComponents;
		if (Stream.RandRange(0, 3) == 0)
			for (int32 N = Stream.RandRange(1, 2); N > 0; --N) Actors.push_back(TWeakObjectPtr<AActor>(const_cast<AActor*>(ActorOf(Stream.RandRange(0, 3)))));
		if (Stream.RandRange(0, 4) == 0) IgnoredComponents.push_back(TWeakObjectPtr<UPrimitiveComponent>(Components[Stream.RandRange(0, 3)]));

		Kept.IgnoreOnly(Actor, Actors, IgnoredComponents);
		FCollisionQueryParams Fresh(FName("Fresh"));
		Fresh.AddIgnoredActor(Actor);
		Fresh.AddIgnoredActors(Actors);
		Fresh.AddIgnoredComponents(IgnoredComponents);
		ASSERT_EQ(Kept.GetIgnoredActors(), Fresh.GetIgnoredActors()) << "step " << Step;
		ASSERT_EQ(Kept.GetIgnoredComponents(), Fresh.GetIgnoredComponents()) << "step " << Step;
	}
}
