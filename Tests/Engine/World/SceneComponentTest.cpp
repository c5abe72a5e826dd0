// Attachment transforms, sockets, attach and detach rules, and visibility.
#include "Engine/World/WorldTestTypes.h"

#include "Engine/World/Assets/SkeletalMesh.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/SceneComponent.h"

namespace
{
	// Gives each test a world in play with one composed actor in it, so components are added to a
	// live actor. Its Root and Mesh serve as parents for what AddComponent makes.
	class WorldSceneComponentTest : public FWorldTestBase
	{
	protected:
		void SetUp() override
		{
			FWorldTestBase::SetUp();
			World->BeginPlay();
			Actor = Spawn<AWorldTestComposedActor>("Holder");
		}

		// The parent and socket are set before the component is registered, so it is already
		// attached when it enters the world. Without a parent it stays loose, and its relative
		// transform is then its world transform.
		template <class T> T* AddComponent(const char* Name, USceneComponent* Parent = nullptr, FName Socket = NAME_None)
		{
			T* Component = NewObject<T>(Actor, nullptr, Name);
			if (Parent) Component->SetupAttachment(Parent, Socket);
			Component->RegisterComponent();
			return Component;
		}

		AWorldTestComposedActor* Actor = nullptr;
	};

	TEST_F(WorldSceneComponentTest, WorldTransformFollowsTheAttachmentChain)
	{
		struct Case
		{
			const char* Label;
			FTransform Parent;
			FTransform ChildRelative;
			bool bAbsoluteLocation, bAbsoluteRotation, bAbsoluteScale;
			FVector ExpectedLocation;
			double ExpectedYaw;
			FVector ExpectedScale;
		};
		// A parent yaw of 90 turns the offset (10, 0, 0) into (0, 10, 0), which gives (100, 10,
		// 0). With a parent scale of 2 it is stretched first, to (100, 20, 0), while the yaws add
		// to 120 and the scales multiply to 1. In the last row only rotation and scale are
		// absolute, so the parent's scale of 3 still stretches the offset to 30.
		const Case Cases[] = {
			{"translation adds", FTransform(FVector(100, 0, 0)), FTransform(FVector(10, 0, 0)), false, false, false, FVector(110, 0, 0), 0, FVector(1)},
			{"parent yaw turns the offset", FTransform(FRotator(0, 90, 0), FVector(100, 0, 0)), FTransform(FVector(10, 0, 0)), false, false, false,
				FVector(100, 10, 0), 90, FVector(1)},
			{"parent scale stretches the offset and the scale", FTransform(FRotator(0, 90, 0), FVector(100, 0, 0), FVector(2)),
				FTransform(FRotator(0, 30, 0), FVector(10, 0, 0), FVector(0.5)), false, false, false, FVector(100, 20, 0), 120, FVector(1)},
			{"absolute location ignores the parent's place", FTransform(FRotator(0, 90, 0), FVector(100, 0, 0)), FTransform(FVector(10, 0, 0)), true, false, false,
				FVector(10, 0, 0), 90, FVector(1)},
			{"absolute rotation and scale keep their own values", FTransform(FRotator(0, 90, 0), FVector(100, 0, 0), FVector(3)),
				FTransform(FRotator(0, 10, 0), FVector(10, 0, 0), FVector(2)), false, true, true, FVector(100, 30, 0), 10, FVector(2)},
		};
		for (const Case& C : Cases)
		{
			Actor->SetActorTransform(C.Parent);
			USceneComponent* Child = AddComponent<USceneComponent>("Child", Actor->Root);
			// The flags are set first, so that the relative transform below is read under them
			// from the start.
			Child->SetUsingAbsoluteLocation(C.bAbsoluteLocation);
			Child->SetUsingAbsoluteRotation(C.bAbsoluteRotation);
			Child->SetUsingAbsoluteScale(C.bAbsoluteScale);
			Child->SetRelativeTransform(C.ChildRelative);
			// A grandchild with no offset sits exactly on the child.
			USceneComponent* Grandchild = AddComponent<USceneComponent>("Grandchild", Child);

			EXPECT_TRUE(Child->GetComponentLocation().Equals(C.ExpectedLocation, 1e-6)) << C.Label << ": " << Child->GetComponentLocation().ToString();
			EXPECT_NEAR(FMath::UnwindDegrees(Child->GetComponentRotation().Yaw), C.ExpectedYaw, 1e-6) << C.Label;
			EXPECT_TRUE(Child->GetComponentScale().Equals(C.ExpectedScale, 1e-6)) << C.Label;
			EXPECT_TRUE(Grandchild->GetComponentTransform().Equals(Child->GetComponentTransform(), 1e-6)) << C.Label;

			// Setting the world transform back gives the same world transform.
			const FTransform World = Child->GetComponentTransform();
			// The setter has to work back through the parent and the absolute flags. In the scaled
			// row (parent at x 100, yaw 90, scale 2) world (1, 2, 3) becomes the offset (1, 49.5,
			// 1.5), yaw 45 becomes -45 and scale 1.5 becomes 0.75.
			Child->SetWorldTransform(FTransform(FRotator(0, 45, 0), FVector(1, 2, 3), FVector(1.5)));
			EXPECT_TRUE(Child->GetComponentLocation().Equals(FVector(1, 2, 3), 1e-6)) << C.Label;
			EXPECT_NEAR(Child->GetComponentRotation().Yaw, 45, 1e-6) << C.Label;
			EXPECT_TRUE(Child->GetComponentScale().Equals(FVector(1.5), 1e-6)) << C.Label;
			Child->SetWorldTransform(World);
			EXPECT_TRUE(Child->GetComponentTransform().Equals(World, 1e-6)) << C.Label;

			// Both go before the next round, which makes components of the same names on the same
			// actor.
			Grandchild->DestroyComponent();
			Child->DestroyComponent();
		}
	}

	TEST_F(WorldSceneComponentTest, AttachAndDetachRules)
	{
		struct Case
		{
			const char* Label;
			const FAttachmentTransformRules& Rules;
			FVector ExpectedWorld;
			FVector ExpectedRelative;
		};
		// The component starts unattached at world (0, 50, 0); the parent sits at (100, 0, 0) turned 90 degrees.
		const Case Cases[] = {
			{"keep relative: the old world values become the offset", FAttachmentTransformRules::KeepRelativeTransform, FVector(50, 0, 0), FVector(0, 50, 0)},
			{"keep world: stays where it was", FAttachmentTransformRules::KeepWorldTransform, FVector(0, 50, 0), FVector(50, 100, 0)},
			{"snap: sits on the parent", FAttachmentTransformRules::SnapToTargetNotIncludingScale, FVector(100, 0, 0), FVector(0, 0, 0)},
		};
		Actor->SetActorTransform(FTransform(FRotator(0, 90, 0), FVector(100, 0, 0)));
		for (const Case& C : Cases)
		{
			USceneComponent* Loose = AddComponent<USceneComponent>("Loose");
			Loose->SetWorldLocation(FVector(0, 50, 0));
			ASSERT_TRUE(Loose->AttachToComponent(Actor->Root, C.Rules));
			EXPECT_EQ(Loose->GetAttachParent(), Actor->Root) << C.Label;
			EXPECT_TRUE(Loose->GetComponentLocation().Equals(C.ExpectedWorld, 1e-6)) << C.Label << ": " << Loose->GetComponentLocation().ToString();
			EXPECT_TRUE(Loose->GetRelativeLocation().Equals(C.ExpectedRelative, 1e-6)) << C.Label << ": " << Loose->GetRelativeLocation().ToString();

			// Moving the parent carries the child.
			Actor->AddActorWorldOffset(FVector(0, 0, 10));
			// Each expected place in the table has a height of 0, so 10 is right for all three
			// rules.
			EXPECT_NEAR(Loose->GetComponentLocation().Z, 10.0, 1e-6) << C.Label;
			// Puts the parent back, since the next rule is tried against the same place.
			Actor->AddActorWorldOffset(FVector(0, 0, -10));

			const FVector Before = Loose->GetComponentLocation();
			Loose->DetachFromComponent(FDetachmentTransformRules::KeepWorldTransform);
			EXPECT_EQ(Loose->GetAttachParent(), nullptr) << C.Label;
			EXPECT_TRUE(Loose->GetComponentLocation().Equals(Before, 1e-6)) << C.Label;
			Loose->DestroyComponent();
		}

		// No cycles, no self-attachment.
		USceneComponent* Child = AddComponent<USceneComponent>("CycleChild", Actor->Root);
		// A parent hung under its own child would close a ring, and a world transform that follows
		// the chain of parents would have no end.
		EXPECT_FALSE(Actor->Root->AttachToComponent(Child, FAttachmentTransformRules::KeepRelativeTransform));
		EXPECT_FALSE(Child->AttachToComponent(Child, FAttachmentTransformRules::KeepRelativeTransform));
		// A refused attachment changes nothing: the root still has no parent, and the child still
		// hangs on the root.
		EXPECT_EQ(Actor->Root->GetAttachParent(), nullptr);
		EXPECT_TRUE(Child->IsAttachedTo(Actor->Root));
	}

	TEST_F(WorldSceneComponentTest, SocketsResolveOnTheParentOrThroughTheSkeletalMesh)
	{
		USkeletalMesh* Body = NewObject<USkeletalMesh>(nullptr, nullptr, "SK_Body");
		Body->Sockets.push_back(FMeshSocket("hand_r", FVector(0, 30, 100)));
		USkeletalMeshComponent* BodyMesh = AddComponent<USkeletalMeshComponent>("Body", Actor->Root);
		BodyMesh->SetSkeletalMesh(Body);
		Actor->SetActorTransform(FTransform(FRotator(0, 90, 0), FVector(100, 0, 0)));

		struct Case
		{
			const char* Label;
			USceneComponent* Parent;
			FName Socket;
			bool bSocketExists;
			FVector ExpectedWorld;
		};
		// The actor stands at x 100 with a yaw of 90, so the socket offset (0, 30, 100) turns into
		// (-30, 0, 100) and lands at (70, 0, 100).
		const Case Cases[] = {
			{"a plain component's socket is the component", Actor->Root, "hand_r", false, FVector(100, 0, 0)},
			{"the mesh's socket", BodyMesh, "hand_r", true, FVector(70, 0, 100)},
			{"an unknown socket falls back to the component", BodyMesh, "no_such_socket", false, FVector(100, 0, 0)},
		};
		for (const Case& C : Cases)
		{
			EXPECT_EQ(C.Parent->DoesSocketExist(C.Socket), C.bSocketExists) << C.Label;
			UStaticMeshComponent* Weapon = AddComponent<UStaticMeshComponent>("Weapon", C.Parent, C.Socket);
			// The name is kept even where no such socket exists; only the place falls back to the
			// component.
			EXPECT_EQ(Weapon->GetAttachSocketName(), C.Socket) << C.Label;
			EXPECT_TRUE(Weapon->GetComponentLocation().Equals(C.ExpectedWorld, 1e-6)) << C.Label << ": " << Weapon->GetComponentLocation().ToString();
			Weapon->DestroyComponent();
		}

		// An offset set on the component wins over the mesh's socket of the same name and adds new ones.
		BodyMesh->SetSocketOffset("hand_r", FTransform(FVector(0, 0, 50)));
		BodyMesh->SetSocketOffset("muzzle", FTransform(FVector(80, 0, 0)));
		// The new offset replaces the mesh's (0, 30, 100) and is not added to it: 50 straight up
		// from (100, 0, 0). The muzzle's 80 along x turns into 80 along y.
		EXPECT_TRUE(BodyMesh->GetSocketLocation("hand_r").Equals(FVector(100, 0, 50), 1e-6));
		EXPECT_TRUE(BodyMesh->GetSocketLocation("muzzle").Equals(FVector(100, 80, 0), 1e-6));
		// Component and actor space agree here because the mesh sits on the root without an offset
		// of its own.
		EXPECT_TRUE(BodyMesh->GetSocketTransform("muzzle", RTS_Component).GetLocation().Equals(FVector(80, 0, 0), 1e-6));
		EXPECT_TRUE(BodyMesh->GetSocketTransform("muzzle", RTS_Actor).GetLocation().Equals(FVector(80, 0, 0), 1e-6));
		// hand_r is known to both the mesh and the component but is listed once; muzzle is the
		// second name.
		EXPECT_EQ(BodyMesh->GetAllSocketNames().size(), 2u);
		// Takes away only the component's own offset, so the mesh's socket shows through again at
		// its old place.
		BodyMesh->RemoveSocketOffset("hand_r");
		EXPECT_TRUE(BodyMesh->GetSocketLocation("hand_r").Equals(FVector(70, 0, 100), 1e-6));
		// The mesh asset was made without an outer object, so the test itself gives it up for
		// collection.
		Body->MarkAsGarbage();
	}

	TEST_F(WorldSceneComponentTest, DestroyingAParentLeavesChildrenWhereTheyAre)
	{
		Actor->SetActorLocation(FVector(10, 20, 30));
		USceneComponent* Middle = AddComponent<USceneComponent>("Middle", Actor->Root);
		Middle->SetRelativeLocation(FVector(5, 0, 0));
		USceneComponent* Leaf = AddComponent<USceneComponent>("Leaf", Middle);
		Leaf->SetRelativeLocation(FVector(0, 5, 0));
		Middle->DestroyComponent();
		EXPECT_EQ(Leaf->GetAttachParent(), nullptr);
		// The offsets add up without any turn: (10, 20, 30) plus (5, 0, 0) plus (0, 5, 0). The
		// leaf now holds this as its own place, having no parent left.
		EXPECT_TRUE(Leaf->GetComponentLocation().Equals(FVector(15, 25, 30), 1e-6));
		EXPECT_EQ(Actor->FindComponentByTag<USceneComponent>("none"), nullptr);
		// Middle is destroyed by now, so its address is only compared and nothing is read through
		// it.
		EXPECT_TRUE(std::find(Actor->GetComponents().begin(), Actor->GetComponents().end(), Middle) == Actor->GetComponents().end());

		// Another actor attached to this one stays in place when this one goes.
		AWorldTestComposedActor* Rider = Spawn<AWorldTestComposedActor>("Rider");
		ASSERT_TRUE(Rider->AttachToActor(Actor, FAttachmentTransformRules::SnapToTargetNotIncludingScale));
		EXPECT_EQ(Rider->GetAttachParentActor(), Actor);
		Actor->SetActorLocation(FVector(0, 0, 500));
		EXPECT_TRUE(Rider->GetActorLocation().Equals(FVector(0, 0, 500), 1e-6));
		Actor->Destroy();
		EXPECT_EQ(Rider->GetAttachParentActor(), nullptr);
		EXPECT_TRUE(Rider->GetActorLocation().Equals(FVector(0, 0, 500), 1e-6));
		// The place is checked once more after a frame, so that a late step of the actor's removal
		// cannot move the rider unnoticed.
		TickFrames(1);
		EXPECT_TRUE(Rider->GetActorLocation().Equals(FVector(0, 0, 500), 1e-6));
	}

	TEST_F(WorldSceneComponentTest, VisibilityPropagatesOnRequestAndTheActorHidesEverything)
	{
		USceneComponent* Arm = AddComponent<USceneComponent>("Arm", Actor->Mesh);
		USceneComponent* Hand = AddComponent<USceneComponent>("Hand", Arm);
		// One digit each for mesh, arm and hand, in the order of attachment, so a single
		// comparison shows the state of the whole chain.
		auto Visible = [&] {
			return FString(Actor->Mesh->IsVisible() ? "1" : "0") + (Arm->IsVisible() ? "1" : "0") + (Hand->IsVisible() ? "1" : "0");
		};
		EXPECT_EQ(Visible(), "111");

		Actor->Mesh->SetVisibility(false);
		EXPECT_EQ(Visible(), "011") << "without propagation children keep their own flag";
		Actor->Mesh->SetVisibility(false, true);
		EXPECT_EQ(Visible(), "000");
		Arm->SetVisibility(true, true);
		// The arm and hand show although the mesh above them is still hidden: a parent's flag
		// reaches its children only when it is propagated.
		EXPECT_EQ(Visible(), "011");

		Hand->SetHiddenInGame(true);
		EXPECT_EQ(Visible(), "010");
		// Hidden in game is a state apart from the visible flag, and a component shows only when
		// neither stands against it.
		EXPECT_TRUE(Hand->GetVisibleFlag());
		Actor->Mesh->SetVisibility(true, true);
		Actor->SetActorHiddenInGame(true);
		EXPECT_TRUE(Actor->IsHidden());
		EXPECT_EQ(Visible(), "000") << "a hidden actor shows none of its components";
		Actor->SetActorHiddenInGame(false);
		// The propagated call above set the visible flags again but not the hand's hidden state,
		// which is why the last digit is still 0.
		EXPECT_EQ(Visible(), "110") << "showing the actor again restores each component's own state";
		// Called on the arm with propagation, so it reaches the hand, which is the one that was
		// hidden.
		Arm->SetHiddenInGame(false, true);
		EXPECT_EQ(Visible(), "111");
	}
}
