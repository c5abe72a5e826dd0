// Presentation components keep their state headless: materials and dynamic instances, meshes,
// animation playback, decals, effect systems and audio.
#include "Engine/World/WorldTestTypes.h"

#include "Engine/World/Assets/AnimSequence.h"
#include "Engine/World/Assets/FXSystemAsset.h"
#include "Engine/World/Assets/SkeletalMesh.h"
#include "Engine/World/Assets/SoundBase.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/AudioComponent.h"
#include "Engine/World/Components/DecalComponent.h"
#include "Engine/World/Components/FXSystemComponent.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/SceneComponent.h"

namespace
{
	class WorldPresentationTest : public FWorldTestBase
	{
	protected:
		void SetUp() override
		{
			FWorldTestBase::SetUp();
			// Play begins before the actor is spawned, so components registered later join an
			// actor that is already up. The auto-activation checks depend on this.
			World->BeginPlay();
			Actor = Spawn<AWorldTestComposedActor>("Holder");
		}
		void TearDown() override
		{
			// The assets are created without an outer, so the fixture keeps its own list and marks
			// them itself before the base class tears down.
			for (UObject* Asset : Assets) Asset->MarkAsGarbage();
			FWorldTestBase::TearDown();
		}

		// Builds the asset in memory and only gives it a path, so the path getters have something
		// to report. The asset is also listed for TearDown.
		template <class T> T* MakeAsset(const char* Path)
		{
			T* Asset = NewObject<T>();
			Asset->SetAssetPath(FSoftObjectPath(Path));
			Assets.push_back(Asset);
			return Asset;
		}
		// Registers at once, so it suits components that are configured afterwards. Tests that
		// need an asset or sound in place at registration create the component by hand.
		template <class T> T* AddComponent(const char* Name)
		{
			T* Component = NewObject<T>(Actor, nullptr, Name);
			Component->SetupAttachment(Actor->Root);
			Component->RegisterComponent();
			return Component;
		}

		AWorldTestComposedActor* Actor = nullptr;
		TArray<UObject*> Assets;
	};

	TEST_F(WorldPresentationTest, MeshSlotsOverridesAndDynamicMaterialInstances)
	{
		UMaterialInterface* Team = MakeAsset<UMaterialInterface>("/Game/Materials/M_Team.M_Team");
		Team->VectorParameterDefaults["Color"] = FLinearColor(1, 1, 1, 1);
		Team->ScalarParameterDefaults["Glow"] = 0.25f;
		UMaterialInterface* Body = MakeAsset<UMaterialInterface>("/Game/Materials/M_Body.M_Body");
		UStaticMesh* Mesh = MakeAsset<UStaticMesh>("/Game/Meshes/SM_Unit.SM_Unit");
		// The order fixes the slot indices used below: Body is 0 and Team is 1.
		Mesh->MaterialSlots = {FMeshMaterialSlot("Body", Body), FMeshMaterialSlot("Team", Team)};

		UStaticMeshComponent* Component = Actor->Mesh;
		EXPECT_EQ(Component->GetNumMaterials(), 0);
		EXPECT_TRUE(Component->SetStaticMesh(Mesh));
		EXPECT_FALSE(Component->SetStaticMesh(Mesh)) << "setting the same mesh is no change";
		EXPECT_EQ(Component->GetStaticMeshPath().ToString(), "/Game/Meshes/SM_Unit.SM_Unit");
		EXPECT_EQ(Component->GetNumMaterials(), 2);
		EXPECT_EQ(Component->GetMaterialIndex("Team"), 1);
		EXPECT_EQ(Component->GetMaterialIndex("Missing"), INDEX_NONE);
		EXPECT_EQ(Component->GetMaterialByName("Team"), Team);

		// The dynamic instance reads through to its parent until it overrides a value.
		UMaterialInstanceDynamic* Instance = Component->CreateDynamicMaterialInstance(Component->GetMaterialIndex("Team"));
		ASSERT_NE(Instance, nullptr);
		// Creating the instance also puts it into the slot as an override, so the component now
		// shows it in place of Team.
		EXPECT_EQ(Component->GetMaterial(1), Instance);
		EXPECT_EQ(Instance->GetParent(), Team);
		EXPECT_EQ(Instance->GetBaseMaterial(), Team);
		EXPECT_EQ(Instance->K2_GetVectorParameterValue("Color"), FLinearColor(1, 1, 1, 1));
		EXPECT_FLOAT_EQ(Instance->K2_GetScalarParameterValue("Glow"), 0.25f);
		Instance->SetVectorParameterValue("Color", FLinearColor(0.3f, 0.9f, 0.4f, 1.f));
		Instance->SetScalarParameterValue("Glow", 2.f);
		EXPECT_EQ(Instance->K2_GetVectorParameterValue("Color"), FLinearColor(0.3f, 0.9f, 0.4f, 1.f));
		EXPECT_FLOAT_EQ(Instance->K2_GetScalarParameterValue("Glow"), 2.f);
		EXPECT_EQ(Team->VectorParameterDefaults["Color"], FLinearColor(1, 1, 1, 1)) << "the parent asset is untouched";
		float Unknown = -1.f;
		EXPECT_FALSE(Instance->GetScalarParameterValue("Unknown", Unknown));
		EXPECT_EQ(Component->CreateDynamicMaterialInstance(1), Instance) << "asking again gives the same instance";

		// No material, no instance; dropping the overrides shows the mesh's materials again.
		EXPECT_EQ(Component->CreateDynamicMaterialInstance(5), nullptr);
		Component->SetMaterialByName("Body", Team);
		EXPECT_EQ(Component->GetMaterial(0), Team);
		// Drops both overrides at once: Team in slot 0 and the dynamic instance in slot 1.
		Component->EmptyOverrideMaterials();
		EXPECT_EQ(Component->GetMaterial(0), Body);
		EXPECT_EQ(Component->GetMaterial(1), Team);

		// Blend mode decides translucency, also through an instance.
		Team->BlendMode = BLEND_Translucent;
		// Glass sets no blend mode itself, so its answer has to come from Team, which was changed
		// just before.
		UMaterialInstanceDynamic* Glass = UMaterialInstanceDynamic::Create(Team, Component);
		EXPECT_TRUE(Glass->IsTranslucentBlendMode());
		EXPECT_FALSE(Body->IsTranslucentBlendMode());
		EXPECT_EQ(UMaterialInstanceDynamic::Create(nullptr, Component), nullptr);
	}

	TEST_F(WorldPresentationTest, PrimitiveSwitchesAreKept)
	{
		UStaticMeshComponent* Ring = Actor->Mesh;
		Ring->SetCollisionProfileName("NoCollision");
		EXPECT_FALSE(Ring->IsCollisionEnabled());
		// An explicit setting after the profile wins over it, and QueryOnly already counts as
		// enabled.
		Ring->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
		EXPECT_TRUE(Ring->IsCollisionEnabled());
		struct Case
		{
			int32 Requested;
			int32 Stored;
		};
		// Stencil values are held to 0..255: 300 is stored as 255 and -4 as 0, without wrapping
		// around.
		for (const Case& C : {Case{0, 0}, Case{9, 9}, Case{255, 255}, Case{300, 255}, Case{-4, 0}})
		{
			Ring->SetCustomDepthStencilValue(C.Requested);
			EXPECT_EQ(Ring->GetCustomDepthStencilValue(), C.Stored) << C.Requested;
		}
		// All five switches are set before any is read, so one setter overwriting another's value
		// with a different one would be noticed.
		Ring->SetRenderCustomDepth(true);
		Ring->SetCastShadow(false);
		Ring->SetRenderInMainPass(false);
		Ring->SetReceivesDecals(false);
		Ring->SetCanEverAffectNavigation(false);
		EXPECT_TRUE(Ring->GetRenderCustomDepth());
		EXPECT_FALSE(Ring->GetCastShadow());
		EXPECT_FALSE(Ring->GetRenderInMainPass());
		EXPECT_FALSE(Ring->GetReceivesDecals());
		EXPECT_FALSE(Ring->CanEverAffectNavigation());
	}

	TEST_F(WorldPresentationTest, SkeletalPlaybackLoopsOrHoldsTheLastFrame)
	{
		UAnimSequence* Walk = MakeAsset<UAnimSequence>("/Game/Anims/A_Walk.A_Walk");
		// At a length of 1.0 and a rate of 1, a position equals the seconds played, which keeps
		// the expected values below easy to check.
		Walk->SequenceLength = 1.0f;
		USkeletalMeshComponent* Body = AddComponent<USkeletalMeshComponent>("Body");
		Body->SetSkeletalMesh(MakeAsset<USkeletalMesh>("/Game/Meshes/SK_Soldier.SK_Soldier"));
		EXPECT_EQ(Body->GetSkeletalMeshPath().GetAssetName(), "SK_Soldier");

		struct Case
		{
			const char* Label;
			bool bLooping;
			float Rate;
			int32 Frames; // of 0.25 s
			float ExpectedPosition;
			bool bStillPlaying;
		};
		// Time played is frames * 0.25 * rate. 5 frames give 1.25, which wraps to 0.25; 6 give
		// 1.5, held at 1.0; 3 at rate 2 give 1.5, which wraps to 0.5. Backwards, 0.4 - 0.5 falls
		// below 0 and stops there.
		const Case Cases[] = {
			{"looping wraps", true, 1.f, 5, 0.25f, true},
			{"one-shot holds its end", false, 1.f, 6, 1.0f, false},
			{"play rate scales time", true, 2.f, 3, 0.5f, true},
			{"backwards one-shot stops at the start", false, -1.f, 2, 0.f, false},
		};
		for (const Case& C : Cases)
		{
			Body->PlayAnimation(Walk, C.bLooping);
			Body->SetPlayRate(C.Rate);
			// Playing backwards needs room before the start. 0.4 is less than the 0.5 seconds
			// played, so the clip does reach 0.
			if (C.Rate < 0.f) Body->SetPosition(0.4f);
			TickFrames(C.Frames, 0.25f);
			EXPECT_NEAR(Body->GetPosition(), C.ExpectedPosition, 1e-5) << C.Label;
			EXPECT_EQ(Body->IsPlaying(), C.bStillPlaying) << C.Label;
			EXPECT_EQ(Body->GetAnimationPath().GetAssetName(), "A_Walk") << C.Label;
		}
		EXPECT_EQ(Body->GetAnimationMode(), EAnimationMode::AnimationSingleNode);

		Body->SetAllBodiesSimulatePhysics(true);
		EXPECT_TRUE(Body->IsSimulatingPhysics());
		USkeletalMeshComponent* Helmet = AddComponent<USkeletalMeshComponent>("Helmet");
		Helmet->SetLeaderPoseComponent(Body);
		EXPECT_EQ(Helmet->GetLeaderPoseComponent(), Body);
		// Body was the leader until here, so the nullptr below shows that the refused request also
		// clears the earlier leader instead of keeping it.
		Helmet->SetLeaderPoseComponent(Helmet);
		EXPECT_EQ(Helmet->GetLeaderPoseComponent(), nullptr) << "a mesh cannot lead itself";
	}

	TEST_F(WorldPresentationTest, DecalsFadeAndEndTheirLife)
	{
		struct Case
		{
			const char* Label;
			bool bDestroyOwner;
			bool bOwnerSurvives;
		};
		for (const Case& C : {Case{"the decal goes, its owner stays", false, true}, Case{"the owner goes with it", true, false}})
		{
			// Each row needs its own holder, because the second row destroys it along with the
			// decal.
			AWorldTestActor* Holder = Spawn<AWorldTestComposedActor>("DecalHolder");
			UDecalComponent* Decal = NewObject<UDecalComponent>(Holder, nullptr, "Scorch");
			Decal->SetupAttachment(Holder->GetRootComponent());
			Decal->RegisterComponent();
			Decal->SetDecalMaterial(MakeAsset<UMaterialInterface>("/Game/Materials/M_Scorch.M_Scorch"));
			// The instance takes the place of the decal's material, and a second call finds it
			// there and returns it instead of wrapping it again.
			UMaterialInstanceDynamic* Instance = Decal->CreateDynamicMaterialInstance();
			ASSERT_NE(Instance, nullptr);
			EXPECT_EQ(Decal->GetDecalMaterial(), Instance);
			EXPECT_EQ(Decal->CreateDynamicMaterialInstance(), Instance);

			// Fade-in starts at once and takes 0.5 s; fade-out starts at 1.0 s and takes 1.0 s. So
			// alpha is 0.5 at 0.25 s, 1 at 1.0 s, 0.5 again at 1.5 s, and the decal ends at 2.0 s.
			Decal->SetFadeIn(0.f, 0.5f);
			Decal->SetFadeOut(1.0f, 1.0f, C.bDestroyOwner);
			// Taken while both objects are alive. After the last frames the raw pointers may refer
			// to destroyed objects, so only the weak ones are asked.
			const TWeakObjectPtr<UDecalComponent> WeakDecal(Decal);
			const TWeakObjectPtr<AWorldTestActor> WeakHolder(Holder);
			TickFrames(1, 0.25f);
			EXPECT_NEAR(Decal->GetFadeAlpha(), 0.5f, 1e-4) << C.Label << ": half faded in";
			TickFrames(3, 0.25f);
			EXPECT_NEAR(Decal->GetFadeAlpha(), 1.0f, 1e-4) << C.Label;
			TickFrames(2, 0.25f);
			EXPECT_NEAR(Decal->GetFadeAlpha(), 0.5f, 1e-4) << C.Label << ": half faded out";
			TickFrames(2, 0.25f);
			EXPECT_FALSE(WeakDecal.IsValid()) << C.Label;
			EXPECT_EQ(WeakHolder.IsValid(), C.bOwnerSurvives) << C.Label;
			// The surviving holder is removed here so that it does not stay in the world for the
			// next row.
			if (WeakHolder.IsValid()) WeakHolder->Destroy();
			TickFrames(1);
		}
	}

	TEST_F(WorldPresentationTest, EffectSystemsKeepParametersAndCompleteHeadless)
	{
		UFXSystemAsset* Burst = MakeAsset<UFXSystemAsset>("/Game/FX/NS_Burst.NS_Burst");
		Burst->Duration = 0.5f;
		// Built by hand because registering starts the effect: the asset, auto-destroy, the
		// parameters and the finish callback must all be in place before that.
		UFXSystemComponent* Effect = NewObject<UFXSystemComponent>(Actor, nullptr, "Effect");
		Effect->SetAsset(Burst);
		Effect->SetAutoDestroy(true);
		Effect->SetFloatParameter("Radius", 300.f);
		Effect->SetVariableVec3("Direction", FVector(0, 0, 1));
		Effect->SetColorParameter("Tint", FLinearColor::Red);
		int32 Finished = 0;
		Effect->OnSystemFinished.push_back([&Finished](UFXSystemComponent*) { ++Finished; });
		Effect->RegisterComponent();
		EXPECT_TRUE(Effect->IsActive()) << "auto-activates with an actor that is up";
		EXPECT_EQ(Effect->GetAssetPath().GetAssetName(), "NS_Burst");
		float Radius = 0.f;
		FVector Direction;
		FLinearColor Tint;
		EXPECT_TRUE(Effect->GetFloatParameter("Radius", Radius));
		EXPECT_TRUE(Effect->GetVectorParameter("Direction", Direction));
		EXPECT_TRUE(Effect->GetColorParameter("Tint", Tint));
		EXPECT_FLOAT_EQ(Radius, 300.f);
		EXPECT_EQ(Direction, FVector(0, 0, 1));
		EXPECT_EQ(Tint, FLinearColor::Red);
		EXPECT_FALSE(Effect->GetFloatParameter("Missing", Radius));

		const TWeakObjectPtr<UFXSystemComponent> Weak(Effect);
		// The first frame reaches 0.25 of the 0.5 s duration, so the effect must still exist. The
		// second reaches the end, where it reports once and then goes.
		TickFrames(1, 0.25f);
		EXPECT_TRUE(Weak.IsValid());
		TickFrames(1, 0.25f);
		EXPECT_EQ(Finished, 1);
		EXPECT_FALSE(Weak.IsValid()) << "a one-shot with auto-destroy removes itself";

		// A looping system runs until deactivated; reactivating restarts it.
		UFXSystemComponent* Smoke = NewObject<UFXSystemComponent>(Actor, nullptr, "Smoke");
		// Smoke is given no asset, so no Duration ends it, and four frames of 0.25 s bring its age
		// to 1.0.
		Smoke->RegisterComponent();
		TickFrames(4, 0.25f);
		EXPECT_TRUE(Smoke->IsActive());
		EXPECT_NEAR(Smoke->GetAge(), 1.f, 1e-5);
		// Registration made the first activation, so this one is the second. Passing true restarts
		// a system that is already running, which sets its age back to 0.
		Smoke->Activate(true);
		EXPECT_EQ(Smoke->GetActivationCount(), 2);
		EXPECT_FLOAT_EQ(Smoke->GetAge(), 0.f);
		Smoke->Deactivate();
		EXPECT_FALSE(Smoke->IsActive());
	}

	TEST_F(WorldPresentationTest, AudioPlaysFinishesFadesAndPauses)
	{
		USoundBase* Shot = MakeAsset<USoundBase>("/Game/Audio/S_Shot.S_Shot");
		Shot->Duration = 1.0f;
		USoundBase* Wind = MakeAsset<USoundBase>("/Game/Audio/S_Wind.S_Wind");
		Wind->Duration = 1.0f;
		Wind->bLooping = true;

		struct Case
		{
			const char* Label;
			USoundBase* Sound;
			float Pitch;
			int32 Frames; // of 0.25 s
			bool bPlaying;
		};
		// Sound time is frames * 0.25 * pitch against a length of 1.0. 4 frames at pitch 1 and 2
		// frames at pitch 2 both reach 1.0 and finish, 3 frames stop at 0.75, and the looping
		// sound runs through 5 lengths.
		const Case Cases[] = {
			{"a one-shot finishes after its length", Shot, 1.f, 4, false},
			{"before its length it still plays", Shot, 1.f, 3, true},
			{"a higher pitch ends it sooner", Shot, 2.f, 2, false},
			{"a looping sound never finishes by itself", Wind, 1.f, 20, true},
		};
		for (const Case& C : Cases)
		{
			// A new component for each row, registered while it has no sound, so auto-activation
			// has nothing to play and Play below is the real start.
			UAudioComponent* Audio = AddComponent<UAudioComponent>("Audio");
			EXPECT_FALSE(Audio->IsPlaying()) << "nothing plays without a sound";
			int32 Finished = 0;
			Audio->OnAudioFinished.push_back([&Finished](UAudioComponent*) { ++Finished; });
			Audio->SetSound(C.Sound);
			Audio->SetPitchMultiplier(C.Pitch);
			Audio->SetVolumeMultiplier(0.5f);
			Audio->Play();
			TickFrames(C.Frames, 0.25f);
			EXPECT_EQ(Audio->IsPlaying(), C.bPlaying) << C.Label;
			EXPECT_EQ(Finished, C.bPlaying ? 0 : 1) << C.Label;
			EXPECT_EQ(Audio->GetSoundPath(), C.Sound->GetAssetPath()) << C.Label;
			// Some rows are still playing here. The component goes before Finished leaves scope,
			// because its callback holds a reference to that local.
			Audio->DestroyComponent();
		}

		// A paused sound keeps its place; a fade-out to silence stops it; auto-destroy removes it.
		UAudioComponent* Music = AddComponent<UAudioComponent>("Music");
		Music->SetSound(Wind);
		Music->SetAutoDestroy(true);
		// Starts playback as well, with no call to Play. The volume climbs to 1.0 over one second,
		// so two frames bring it to 0.5.
		Music->FadeIn(1.0f, 1.0f);
		TickFrames(2, 0.25f);
		EXPECT_NEAR(Music->GetFadeVolume(), 0.5f, 1e-5);
		Music->SetPaused(true);
		// A full second passes while paused, yet the playback time must stay at the 0.5 s reached
		// before.
		TickFrames(4, 0.25f);
		EXPECT_NEAR(Music->GetPlaybackTime(), 0.5f, 1e-5);
		Music->SetPaused(false);
		// Fades from the level reached, 0.5, and not from full volume: halfway through the 0.5 s
		// it is at 0.25, and one frame later it is silent.
		Music->FadeOut(0.5f, 0.f);
		const TWeakObjectPtr<UAudioComponent> Weak(Music);
		TickFrames(1, 0.25f);
		EXPECT_TRUE(Music->IsPlaying());
		EXPECT_NEAR(Music->GetFadeVolume(), 0.25f, 1e-5);
		TickFrames(1, 0.25f);
		// Wind loops and never ends by itself, so the removal can only come from the fade reaching
		// silence, which stops the sound and triggers auto-destroy.
		EXPECT_FALSE(Weak.IsValid());

		// A component with a sound and auto-activation plays as soon as it joins an actor that is up.
		UAudioComponent* Hum = NewObject<UAudioComponent>(Actor, nullptr, "Hum");
		// Must come before registration, since that is the moment when the component decides
		// whether it has something to play.
		Hum->SetSound(Wind);
		Hum->RegisterComponent();
		EXPECT_TRUE(Hum->IsPlaying());
		Hum->Deactivate();
		EXPECT_FALSE(Hum->IsPlaying());
	}
}
