// The commander's left hand pulled onto the rifle's grip: the fade by distance, the weight that follows
// pose and life, the skeletons that cannot take it, and the finger curl.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/World/Assets/AnimSequence.h"
#include "Engine/World/Assets/SkeletalMesh.h"
#include "Engine/World/Assets/StaticMesh.h"
#include "Engine/World/Components/SkeletalMeshComponent.h"
#include "Engine/World/Components/StaticMeshComponent.h"
#include "Korvandrel/Units/VornHandIKInstance.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

#include <cmath>

namespace
{
	// The left arm reaches along +X from the shoulder at the origin; the right hand sits at (60, 20, 0).
	// Fingers hang off the left hand, the index finger ahead of the pinky along +Y.
	USkeletalMesh* MakeArmSkeleton(UObject* Outer, bool bLowerArm = true, bool bPinky = true)
	{
		USkeletalMesh* Mesh = NewObject<USkeletalMesh>(Outer);
		const auto Add = [Mesh](const char* Name, const FVector& Location, int32 Parent) {
			Mesh->Bones.push_back(FMeshSocket(FName(Name), Location));
			Mesh->BoneParents.push_back(Parent);
			return static_cast<int32>(Mesh->Bones.size()) - 1;
		};
		const int32 Upper = Add("upperarm_l", FVector(0, 0, 0), INDEX_NONE);
		const int32 Lower = bLowerArm ? Add("lowerarm_l", FVector(30, 0, -5), Upper) : Upper;
		const int32 Hand = Add("hand_l", FVector(60, 0, 0), Lower);
		Add("hand_r", FVector(60, 20, 0), INDEX_NONE);
		const auto Finger = [&](const char* Name, double Y) {
			int32 Parent = Hand;
			for (int32 Joint = 1; Joint <= 3; ++Joint)
				Parent = Add(Printf("%s_%02d_l", Name, Joint).c_str(), FVector(60 + 3 * Joint, Y, 0), Parent);
		};
		Finger("index", 3);
		if (bPinky) Finger("pinky", -3);
		return Mesh;
	}
}

class VornSupportHandIK : public FVornTestWorld
{
protected:
	// A commander whose look asks for the support hand, with the arm skeleton and a rifle pose playing.
	AVornUnitBase* SpawnCommander(USkeletalMesh* Mesh = nullptr)
	{
		AVornUnitBase* Unit = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander);
		USkeletalMeshComponent* Body = Unit->GetMesh();
		Body->SetSkeletalMesh(Mesh ? Mesh : MakeArmSkeleton(Unit));
		Body->SetRelativeLocationAndRotation(FVector::ZeroVector, FRotator::ZeroRotator);
		Unit->bUsesSkeletalBody = true;
		Unit->bCommanderLookApplied = true;
		Unit->Visuals.CommanderLook.bSupportHandIK = true;
		Unit->Visuals.WeaponOffset = FTransform::Identity;
		UStaticMeshComponent* Rifle = NewObject<UStaticMeshComponent>(Unit, nullptr, "WeaponMesh");
		Rifle->SetStaticMesh(NewObject<UStaticMesh>(Unit));
		Rifle->RegisterComponent();
		Unit->WeaponMeshComponent = Rifle;
		Body->PlayAnimation(MakePose(Unit, "MM_Rifle_Idle"), true);
		Unit->SetupSupportHandIK();
		return Unit;
	}

	static UAnimSequence* MakePose(UObject* Outer, const char* Name)
	{
		UAnimSequence* Pose = NewObject<UAnimSequence>(Outer, nullptr, FName(Name));
		Pose->SequenceLength = 1.f;
		return Pose;
	}

	// The grip target that lies Distance short of the animated left hand, toward the shoulder.
	static void GripAt(AVornUnitBase* Unit, double Distance)
	{
		Unit->Visuals.CommanderLook.SupportHandGrip = FTransform(FVector(-Distance, -20, 0));
		Unit->SupportHandIK->SupportHandGrip = Unit->Visuals.CommanderLook.SupportHandGrip;
	}

	static void Animate(AVornUnitBase* Unit, float Seconds, float Step = 1.f / 30.f)
	{
		for (float Done = 0.f; Done < Seconds - 1e-4f; Done += Step) Unit->GetMesh()->TickComponent(Step, LEVELTICK_All, nullptr);
	}
};

TEST_F(VornSupportHandIK, TheCorrectionFadesWithTheAnimatedHandsDistanceFromTheGrip)
{
	AVornUnitBase* Unit = SpawnCommander();
	ASSERT_NE(Unit->SupportHandIK.Get(), nullptr);
	EXPECT_EQ(Unit->GetMesh()->GetAnimInstance(), Unit->SupportHandIK.Get());
	struct FCase
	{
		double Distance;
		float Weight;
	};
	for (const FCase& Case : {FCase{10.0, 1.f}, FCase{16.0, 1.f}, FCase{22.0, 0.5f}, FCase{28.0, 0.f}, FCase{40.0, 0.f}})
	{
		GripAt(Unit, Case.Distance);
		Animate(Unit, 1.f / 30.f);
		EXPECT_NEAR(Unit->SupportHandIK->GetAnimatedGripDistance(), Case.Distance, 1e-3);
		EXPECT_NEAR(Unit->SupportHandIK->GetAppliedGripWeight(), Case.Weight, 1e-4) << "at " << Case.Distance;
	}
	// At full weight the hand ends on the grip.
	GripAt(Unit, 12.0);
	Animate(Unit, 1.f / 30.f);
	EXPECT_NEAR(Unit->GetSupportHandGripDistance(), 0.f, 1e-3);
	// Half way, it ends part way.
	GripAt(Unit, 22.0);
	Animate(Unit, 1.f / 30.f);
	EXPECT_GT(Unit->GetSupportHandGripDistance(), 1.f);
	EXPECT_LT(Unit->GetSupportHandGripDistance(), 21.f);
}

TEST_F(VornSupportHandIK, ADeathFallFadesTheCorrectionOutInASixthOfASecond)
{
	AVornUnitBase* Unit = SpawnCommander();
	GripAt(Unit, 10.0);
	Animate(Unit, 1.f / 30.f);
	ASSERT_FLOAT_EQ(Unit->SupportHandIK->GetAppliedGripWeight(), 1.f);
	UAnimSequence* Fall = MakePose(Unit, "MM_Death_Front");
	Unit->PlayPoseAnimation(Fall, false);
	EXPECT_EQ(Unit->SupportHandIK->PoseWeight, 0.f);
	EXPECT_EQ(Unit->GetMesh()->GetAnimation(), Fall) << "the instance plays the new pose";
	Animate(Unit, 3.f / 30.f);
	EXPECT_NEAR(Unit->SupportHandIK->GetAppliedGripWeight(), 0.4f, 1e-4);
	Animate(Unit, 2.f / 30.f);
	EXPECT_FLOAT_EQ(Unit->SupportHandIK->GetAppliedGripWeight(), 0.f);
}

TEST_F(VornSupportHandIK, SkeletonsWithoutTheChainOrAFingerGetLess)
{
	// Without a forearm no correction at all.
	AVornUnitBase* NoForearm = SpawnCommander(MakeArmSkeleton(World, false));
	GripAt(NoForearm, 10.0);
	Animate(NoForearm, 1.f / 30.f);
	EXPECT_FLOAT_EQ(NoForearm->SupportHandIK->GetAppliedGripWeight(), 0.f);

	// Without a pinky the arm is corrected but the fingers do not curl.
	const auto IndexTip = [](AVornUnitBase* Unit) { return Unit->GetMesh()->GetBoneLocation(FName("index_03_l")) - Unit->GetMesh()->GetBoneLocation(FName("hand_l")); };
	for (const bool bPinky : {false, true})
	{
		AVornUnitBase* Unit = SpawnCommander(MakeArmSkeleton(World, true, bPinky));
		Unit->SupportHandIK->SupportHandCurl = 40.f;
		GripAt(Unit, 0.0);
		Animate(Unit, 1.f / 30.f);
		EXPECT_FLOAT_EQ(Unit->SupportHandIK->GetAppliedGripWeight(), 1.f);
		const FVector Tip = IndexTip(Unit);
		EXPECT_EQ(std::fabs(Tip.Z) > 1.0, bPinky) << "pinky " << bPinky << ": " << Tip.ToString();
	}
	// No curl, no finger turn.
	AVornUnitBase* Flat = SpawnCommander();
	GripAt(Flat, 0.0);
	Animate(Flat, 1.f / 30.f);
	EXPECT_NEAR(IndexTip(Flat).Z, 0.0, 1e-6);
}

TEST_F(VornSupportHandIK, OnlyACommanderLookThatAsksForItGetsTheInstance)
{
	// A pack soldier plays through the plain single node and has no distance to report.
	AVornUnitBase* Soldier = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier);
	Soldier->SetupSupportHandIK();
	EXPECT_EQ(Soldier->SupportHandIK.Get(), nullptr);
	EXPECT_FLOAT_EQ(Soldier->GetSupportHandGripDistance(), -1.f);

	Settings()->bSupportHandIK = false;
	AVornUnitBase* Switched = SpawnCommander();
	EXPECT_EQ(Switched->SupportHandIK.Get(), nullptr);
	Settings()->bSupportHandIK = true;

	// Plain playback replaces the instance and the unit forgets it until the next set-up.
	AVornUnitBase* Unit = SpawnCommander();
	Unit->SupportHandIK = nullptr;
	Unit->PlayPoseAnimation(MakePose(Unit, "MM_Rifle_Walk"), true);
	EXPECT_EQ(Unit->GetMesh()->GetAnimInstance(), nullptr);
	Unit->SetupSupportHandIK();
	EXPECT_NE(Unit->GetMesh()->GetAnimInstance(), nullptr);
	EXPECT_FLOAT_EQ(Unit->SupportHandIK->PoseWeight, 1.f) << "a rifle pose holds the rifle";
}

TEST_F(VornSupportHandIK, TheDeveloperOverrideMovesAndTurnsTheGrip)
{
	AVornUnitBase* Unit = SpawnCommander();
	Unit->Visuals.CommanderLook.SupportHandGrip = FTransform(FVector(10, 0, 0));
	Unit->SetSupportHandGripOverride(FVector(0, 2, 0), 0.5f, 30.f);
	EXPECT_EQ(Unit->SupportHandIK->SupportHandGrip.GetLocation(), FVector(10, 2, 0));
	const FQuat Turned = Unit->SupportHandIK->SupportHandGrip.GetRotation();
	const FQuat Expected(FVector(0, 1, 0), FMath::DegreesToRadians(30.0));
	EXPECT_NEAR(Turned.Y, Expected.Y, 1e-6) << "turned about the Y axis";
	EXPECT_NEAR(Turned.W, Expected.W, 1e-6);
	EXPECT_FLOAT_EQ(Unit->SupportHandIK->IKAlpha, 0.5f);
}
