// Components, pan, drag, zoom, the map clamp, the team view, the fog material and the cut view.
#include "Korvandrel/Core/VornCameraPawn.h"

#include "Engine/Assets/AssetManager.h"
#include "Engine/Core/Log.h"
#include "Engine/Core/SoftObjectPath.h"
#include "Engine/Framework/CameraComponent.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/SpringArmComponent.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Core/VornWorldLookSubsystem.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornMapInfo.h"
#include "Korvandrel/Vision/VornVisionSubsystem.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornTypes.h"

// Gives the locally controlling player a top-down view. Pan, drag and zoom input is only gathered
// as it comes in, and Tick spends it once a frame, while JumpTo and PanBy move the pawn at once.
// The order in Tick matters: the side's yaw comes first because movement is in the view's frame,
// then pan and arm length, then the cut view, which blends away from the pose those steps gave,
// and the shake last, which stays out while a cut blends. The fog material is set up from
// BeginPlay, and the cut view later fades it through its blendable weight.
VORN_IMPLEMENT_CLASS(AVornCameraPawn)

namespace
{
	// The ease of the cut blend: 0 below 0, 1 from 1 up.
	float EaseBlend(float Blend)
	{
		if (Blend <= 0.f) return 0.f;
		if (Blend >= 1.f) return 1.f;
		// The slope is zero at both ends, so a cut starts and lands without a jerk: 0.25 gives
		// 0.0625 * 2.5 = 0.156, and 0.5 stays 0.5.
		return Blend * Blend * (3.f - 2.f * Blend);
	}

	// Drops Z before turning, so a pan cannot change the pawn's height. At yaw 180 a forward step
	// of (100, 0) becomes (-100, 0), which is forward on the screen of the East side.
	FVector TurnByYaw(const FVector& Vector, double Yaw)
	{
		return FRotator(0.0, Yaw, 0.0).RotateVector(FVector(Vector.X, Vector.Y, 0.0));
	}
}

AVornCameraPawn::AVornCameraPawn()
{
	PrimaryActorTick.bCanEverTick = true;
	PrimaryActorTick.bStartWithTickEnabled = true;
	bReplicates = true;
	bOnlyRelevantToOwner = true;
	// The owner's machine moves the pawn in its own Tick and the server's copy stands still, so a
	// replicated position would pull the view back.
	SetReplicateMovement(false);
	bUseControllerRotationPitch = false;
	bUseControllerRotationYaw = false;
	bUseControllerRotationRoll = false;
	AutoPossessAI = EAutoPossessAI::Disabled;

	Root = CreateDefaultSubobject<USceneComponent>("Root");
	SetRootComponent(Root.Get());

	SpringArm = CreateDefaultSubobject<USpringArmComponent>("SpringArm");
	SpringArm->SetupAttachment(Root.Get());
	SpringArm->SetRelativeRotation(FRotator(CameraPitch, 0.0, 0.0));
	SpringArm->TargetArmLength = DefaultArmLength;
	// The arm keeps the length the zoom gives it; a collision test would shorten it whenever
	// something stood between the pawn and the camera.
	SpringArm->bDoCollisionTest = false;
	SpringArm->bEnableCameraLag = false;
	// Pitch comes only from the arm's relative rotation, set from CameraPitch, and yaw only from
	// the actor, set by ApplyTeamView.
	SpringArm->bInheritPitch = false;
	SpringArm->bInheritRoll = false;
	SpringArm->bInheritYaw = true;

	Camera = CreateDefaultSubobject<UCameraComponent>("Camera");
	Camera->SetupAttachment(SpringArm.Get(), USpringArmComponent::SocketName);
	Camera->FieldOfView = FieldOfView;
	Camera->bUsePawnControlRotation = false;
	DesiredArmLength = DefaultArmLength;
}

UCameraComponent* AVornCameraPawn::GetCamera() const
{
	return Camera.Get();
}

double AVornCameraPawn::GetNow() const
{
	const UWorld* World = GetWorld();
	return World ? World->GetTimeSeconds() : 0.0;
}

// ---- Input ------------------------------------------------------------------------------------------------

void AVornCameraPawn::AddPanInput(const FVector2D& Offset)
{
	// Calls within a frame add up, so opposite keys cancel out. MoveStep clears the sum, so a held
	// key has to add its offset again each frame.
	PendingPan = PendingPan + Offset;
}

void AVornCameraPawn::AddDragInput(const FVector2D& Offset)
{
	PendingDrag = PendingDrag + Offset;
	NoteManualInput();
}

void AVornCameraPawn::Zoom(float Value)
{
	NoteManualInput();
	// Sets only the target; ZoomStepTick glides the arm there. With the default tuning one notch
	// takes 2600 to 2450, and from 1850 it stops at 1800 instead of 1700.
	DesiredArmLength = FMath::Clamp(DesiredArmLength - Value * ZoomStep, MinArmLength, MaxArmLength);
}

void AVornCameraPawn::NoteManualInput()
{
	LastManualInputTime = GetNow();
}

void AVornCameraPawn::JumpTo(double X, double Y)
{
	// Keeps the height and does not clamp: a point outside the limits is pulled back by MoveStep
	// on the next locally controlled tick.
	SetActorLocation(FVector(X, Y, GetActorLocation().Z));
	PendingPan = FVector2D::ZeroVector;
	PendingDrag = FVector2D::ZeroVector;
}

void AVornCameraPawn::PanBy(const FVector2D& Offset)
{
	SetActorLocation(ClampToMap(GetActorLocation() + TurnByYaw(FVector(Offset.X, Offset.Y, 0.0), ViewYaw)));
}

void AVornCameraPawn::SetDebugView(float ArmLength, float Pitch, float Height)
{
	DesiredArmLength = ArmLength;
	// Widening the range keeps the next Zoom from snapping the arm back: a length of 6000 raises
	// the maximum from 3400 to 6000.
	MinArmLength = FMath::Min(ArmLength, MinArmLength);
	MaxArmLength = FMath::Max(MaxArmLength, ArmLength);
	// Tick writes the pitch to the arm. The range keeps the view looking down without reaching the
	// vertical, so a pitch of 30 becomes -1.
	CameraPitch = FMath::Clamp(Pitch, -89.f, -1.f);
	if (SpringArm) SpringArm->SetRelativeLocation(FVector(0.0, 0.0, Height));
}

FVector AVornCameraPawn::RotateByViewYaw(const FVector& Vector) const
{
	return TurnByYaw(Vector, ViewYaw);
}

float AVornCameraPawn::GetLocalViewYaw(const UObject* WorldContext)
{
	UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World) return 0.f;
	for (TActorIterator<APlayerController> It(World); It; ++It)
	{
		if (!It->IsLocalController()) continue;
		const AVornCameraPawn* Pawn = Cast<AVornCameraPawn>(It->GetPawn());
		// The first local controller decides alone: if it has another kind of pawn the answer is
		// 0, and later controllers are not asked.
		return Pawn ? Pawn->ViewYaw : 0.f;
	}
	return 0.f;
}

float AVornCameraPawn::GetArmLength() const
{
	return SpringArm ? SpringArm->TargetArmLength : DefaultArmLength;
}

FVector AVornCameraPawn::ClampToMap(const FVector& Location) const
{
	FVector Result = Location;
	// A zero or negative extent on either axis means no limit at all, rather than pinning the pawn
	// to the origin.
	if (MapHalfExtent.X > 0.0 && MapHalfExtent.Y > 0.0)
	{
		Result.X = FMath::Clamp(Result.X, -MapHalfExtent.X, MapHalfExtent.X);
		Result.Y = FMath::Clamp(Result.Y, -MapHalfExtent.Y, MapHalfExtent.Y);
	}
	return Result;
}

// ---- Play -------------------------------------------------------------------------------------------------

void AVornCameraPawn::BeginPlay()
{
	Super::BeginPlay();
	// The limits reach ClampMargin past the map's half extent: a half extent of 8000 lets the pawn
	// go to 9000 either way.
	const double Half = AVornMapInfo::GetMapHalfExtent(this) + ClampMargin;
	MapHalfExtent = FVector2D(Half, Half);
	if (IsLocallyControlled()) ApplyTeamView();
	ApplyFogMaterial();
}

void AVornCameraPawn::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	// Copies that this machine does not control stop here, so their view, shake and sound state
	// stays untouched.
	if (!IsLocallyControlled()) return;
	// Asked every tick because control or the team may arrive after BeginPlay; it returns early
	// while the yaw is unchanged.
	ApplyTeamView();
	MoveStep(DeltaSeconds);
	ZoomStepTick(DeltaSeconds);
	if (SpringArm) SpringArm->SetRelativeRotation(FRotator(CameraPitch, 0.0, 0.0));
	UpdateCineView(DeltaSeconds);
	UpdateShake(DeltaSeconds);
	UpdateAmbience();
	UpdateSnowfall();
}

void AVornCameraPawn::MoveStep(float DeltaSeconds)
{
	// Drag is a distance and is taken as it is, while panning is a speed and is scaled by time: at
	// 3200 units per second a frame of 0.02 s moves 64 units.
	FVector2D Step = PendingDrag;
	if (FMath::Abs(PendingPan.X) > 0.0001 || FMath::Abs(PendingPan.Y) > 0.0001)
	{
		const double SizeSquared = PendingPan.X * PendingPan.X + PendingPan.Y * PendingPan.Y;
		// Only the direction counts: two keys held do not pan faster than one.
		const FVector2D Direction = SizeSquared <= 1e-8 ? FVector2D::ZeroVector : PendingPan / FMath::Sqrt(SizeSquared);
		Step = Step + Direction * (static_cast<double>(PanSpeed) * DeltaSeconds);
	}
	PendingPan = FVector2D::ZeroVector;
	PendingDrag = FVector2D::ZeroVector;
	SetActorLocation(ClampToMap(GetActorLocation() + TurnByYaw(FVector(Step.X, Step.Y, 0.0), ViewYaw)));
}

void AVornCameraPawn::ZoomStepTick(float DeltaSeconds)
{
	if (!SpringArm) return;
	const float Length = SpringArm->TargetArmLength;
	const float Target = DesiredArmLength;
	if (FMath::Abs(Length - Target) <= 1.f) return;
	const float Gap = Target - Length;
	// Closes a share of the gap each tick: at 0.02 s that is 24%, so a gap of 800 shrinks by 192.
	// The clamp to 1 keeps a long frame from overshooting: 0.1 s would give 1.2 and lands on the
	// target instead.
	SpringArm->TargetArmLength = Gap * Gap < 1e-8f ? Target : Length + Gap * FMath::Clamp(12.f * DeltaSeconds, 0.f, 1.f);
}

// ---- Team view --------------------------------------------------------------------------------------------

EVornTeam AVornCameraPawn::GetLocalTeam() const
{
	if (const AVornPlayerState* Own = GetPlayerState<AVornPlayerState>()) return Own->GetTeam();
	if (const AController* Controller = GetController())
		if (const AVornPlayerState* Player = Cast<AVornPlayerState>(Controller->PlayerState.Get())) return Player->GetTeam();
	return EVornTeam::None;
}

void AVornCameraPawn::ApplyTeamView()
{
	const EVornTeam Team = GetLocalTeam();
	const float Yaw = Team == EVornTeam::East ? 180.f : 0.f;
	// The flag lets the first call through even though ViewYaw already starts at 0; without it a
	// West player's sun would not be turned at the start. No team and West share yaw 0, so going
	// from one to the other changes nothing here.
	if (bViewYawSet && FMath::Abs(Yaw - ViewYaw) <= 1e-8f) return;
	ViewYaw = Yaw;
	bViewYawSet = true;
	SetActorRotation(FRotator(0.0, Yaw, 0.0));
	if (UVornWorldLookSubsystem* Look = UVornWorldLookSubsystem::Get(this)) Look->RotateSunWithView(Yaw);
	const bool bSided = Team == EVornTeam::West || Team == EVornTeam::East;
	VORN_LOG(LogVorn, Log, "Camera: vista do time %s, giro %.0f graus (base propria atras da camera)",
		bSided ? VornTeamUtil::GetTeamDisplayName(Team).c_str() : "ainda sem time", Yaw);
}

// ---- Fog of war -------------------------------------------------------------------------------------------

void AVornCameraPawn::ApplyFogMaterial()
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	// Nothing is drawn on a dedicated server.
	if (IsNetMode(NM_DedicatedServer)) return;
	if (!Camera || !Settings->bFogOfWarEnabled || Settings->FogMaterial.IsNull()) return;
	UVornVisionSubsystem* Vision = UVornVisionSubsystem::Get(this);
	// Missing content is this feature's own warning below, not the loader's.
	UMaterialInterface* Material = FAssetManager::DoesAssetExist(Settings->FogMaterial)
		? Cast<UMaterialInterface>(FSoftObjectLoader::Load(Settings->FogMaterial, UMaterialInterface::StaticClass()))
		: nullptr;
	if (!Vision || !Material)
	{
		VORN_LOG(LogVorn, Warning, "Nevoa: material %s nao carregou (subsistema %s)", Settings->FogMaterial.ToString().c_str(), Vision ? "ok" : "ausente");
		return;
	}
	if (!Vision->GetFogTexture())
	{
		// The vision subsystem makes its texture on its first update: try again shortly.
		GetWorldTimerManager().SetTimer(FogRetryTimer, this, &AVornCameraPawn::ApplyFogMaterial, FogRetrySeconds, false);
		// The timer fires once, and each try that still finds no texture arms it again, so the
		// retries end as soon as the material is on.
		return;
	}
	UMaterialInstanceDynamic* Instance = UMaterialInstanceDynamic::Create(Material, this);
	if (!Instance) return;
	Instance->SetTextureParameterValue("FogTexture", Vision->GetFogTexture());
	// The material gets the bare half extent, without the ClampMargin that the pan limits add.
	Instance->SetScalarParameterValue("MapHalfExtent", AVornMapInfo::GetMapHalfExtent(this));
	TArray<FWeightedBlendable>& Blendables = Camera->PostProcessSettings.WeightedBlendables.Array;
	bool bFound = false;
	for (FWeightedBlendable& Entry : Blendables)
		if (Entry.Object.Get() == Instance)
		{
			Entry.Weight = 1.f;
			bFound = true;
		}
	if (!bFound) Blendables.push_back(FWeightedBlendable{1.f, Instance});
	// Kept so that SetBlendableWeight can find this entry again among the camera's blendables;
	// until it is set, that method does nothing.
	FogInstance = Instance;
	VORN_LOG(LogVorn, Log, "Nevoa: material %s aplicado na camera", Material->GetName().c_str());
}

void AVornCameraPawn::SetBlendableWeight(float Weight)
{
	if (!FogInstance || !Camera) return;
	for (FWeightedBlendable& Entry : Camera->PostProcessSettings.WeightedBlendables.Array)
		if (Entry.Object.Get() == FogInstance.Get()) Entry.Weight = Weight;
}

// ---- Cut view ---------------------------------------------------------------------------------------------

FVector AVornCameraPawn::GetFocusPoint() const
{
	return CineBlend > 0.5f ? CineLookAt : GetActorLocation();
}

void AVornCameraPawn::UpdateCineView(float DeltaSeconds)
{
	if (!Camera) return;
	// An active cut without a shot has no pose to blend to, so the blend runs back to the normal
	// view.
	const float Target = bCineActive && bCineHasShot ? 1.f : 0.f;
	// The floor of 0.05 s avoids a division by zero. With a blend time of 1 s and frames of 0.02 s
	// the full blend takes 50 frames.
	const float Step = DeltaSeconds / FMath::Max(CineBlendTime, 0.05f);
	CineBlend = CineBlend < Target ? FMath::Min(CineBlend + Step, Target) : FMath::Max(CineBlend - Step, Target);

	if (CineBlend > 0.f)
	{
		FPostProcessSettings& Post = Camera->PostProcessSettings;
		// Done once per cut. The low speeds keep the exposure from swinging between the two views,
		// and without motion blur the fast move does not smear.
		if (!bCineApplied)
		{
			Post.bOverride_AutoExposureSpeedUp = true;
			Post.AutoExposureSpeedUp = 0.03f;
			Post.bOverride_AutoExposureSpeedDown = true;
			Post.AutoExposureSpeedDown = 0.03f;
			Post.bOverride_MotionBlurAmount = true;
			Post.MotionBlurAmount = 0.f;
		}
		const float Ease = EaseBlend(CineBlend);
		// The normal pose is worked out anew from pitch, yaw and arm, because the camera's own
		// transform still holds last frame's blended pose.
		const FRotator Normal(CameraPitch, ViewYaw, 0.0);
		const double Arm = SpringArm ? SpringArm->TargetArmLength : DefaultArmLength;
		const FVector NormalLocation = GetActorLocation() - Normal.Vector() * Arm;
		const FRotator Cut = (CineLookAt - CineLocation).GetSafeNormal(1e-8).Rotation();
		// Quaternions turn the short way round: from yaw 180 to -170 is 10 degrees, where blending
		// the angles themselves would sweep through 350.
		const FQuat Blended = FQuat::Slerp(Normal.Quaternion(), Cut.Quaternion(), Ease).GetNormalized();
		Camera->SetWorldLocationAndRotation(NormalLocation + (CineLocation - NormalLocation) * Ease, Blended.Rotator());
		Camera->SetFieldOfView(FieldOfView + (CineFieldOfView - FieldOfView) * Ease);
		// The fog fades as the cut comes in and is gone at a full blend.
		SetBlendableWeight(1.f - Ease);
		bCineApplied = true;
		return;
	}
	// Passes only on the first tick after the blend is back at 0. The zero relative transform puts
	// the camera back on the arm's socket, and the overrides are released.
	if (!bCineApplied) return;
	bCineApplied = false;
	Camera->SetRelativeLocationAndRotation(FVector::ZeroVector, FRotator::ZeroRotator);
	Camera->SetFieldOfView(FieldOfView);
	SetBlendableWeight(1.f);
	FPostProcessSettings& Post = Camera->PostProcessSettings;
	Post.bOverride_AutoExposureSpeedUp = false;
	Post.bOverride_AutoExposureSpeedDown = false;
	Post.bOverride_MotionBlurAmount = false;
}
