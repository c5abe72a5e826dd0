/*
 * Works out each tick who is looking, which outlines are on and which unit is hovered, then brings
 * the stencil values, the material and the volume into line with that. The order inside Tick
 * matters, because GetOutlineValue reads the viewer, switches, team flag and hovered unit that
 * earlier steps have stored. Material and volume are made only when an outline first needs them.
 * The Applied fields remember what was last written, so unchanged values are not sent again, and
 * resetting them to -1 forces a fresh write. The console commands at the end reach the same object
 * through Get.
 */
#include "Korvandrel/FX/VornOutlineSubsystem.h"

#include "Engine/Assets/AssetManager.h"
#include "Engine/Assets/PostProcessVolume.h"
#include "Engine/Core/Console.h"
#include "Engine/Core/CoreGlobals.h"
#include "Engine/Core/StringFormat.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/Components/PrimitiveComponent.h"
#include "Engine/World/Materials/MaterialInstanceDynamic.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/Units/VornUnitUtil.h"
#include "Korvandrel/VornConsoleObjects.h"
#include "Korvandrel/VornGameSettings.h"

#include <algorithm>
#include <cmath>

VORN_IMPLEMENT_CLASS(UVornOutlineSubsystem)

namespace
{
	// Must keep the order of Palette in ApplySwitchesAndColors, since one index picks both the
	// name and the colour. The index is the relation minus 1: own (1) is 0, neutral (4) is 3.
	const FName ColourParameters[4] = {FName("ColorOwn"), FName("ColorAlly"), FName("ColorEnemy"), FName("ColorNeutral")};

	// The side colours of the by-team palette (not the game's team colours: the outline reads better
	// with these on the terrain).
	FLinearColor OutlineTeamColour(EVornTeam Team)
	{
		switch (Team)
		{
		case EVornTeam::West: return FLinearColor(0.2f, 0.55f, 0.95f, 1.f);
		case EVornTeam::East: return FLinearColor(0.95f, 0.35f, 0.12f, 1.f);
		case EVornTeam::Neutral: return FLinearColor(0.75f, 0.7f, 0.3f, 1.f);
		default: return FLinearColor(0.5f, 0.5f, 0.5f, 1.f);
		}
	}

	// Any single channel, alpha included, that moves by 0.0001 or more counts as a change; smaller
	// rounding noise does not cause a parameter write.
	bool Differs(const FLinearColor& A, const FLinearColor& B)
	{
		return std::fabs(A.R - B.R) >= 1e-4f || std::fabs(A.G - B.G) >= 1e-4f || std::fabs(A.B - B.B) >= 1e-4f || std::fabs(A.A - B.A) >= 1e-4f;
	}

	const char* YesNo(bool bValue) { return bValue ? "1" : "0"; }
}

UVornOutlineSubsystem* UVornOutlineSubsystem::Get(const UObject* WorldContext)
{
	UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	if (!World || World->IsDedicatedServer()) return nullptr;
	return World->GetSubsystem<UVornOutlineSubsystem>();
}

bool UVornOutlineSubsystem::ShouldCreateSubsystem(UObject* Outer) const
{
	return !IsRunningDedicatedServer() && Super::ShouldCreateSubsystem(Outer);
}

void UVornOutlineSubsystem::Deinitialize()
{
	// Only the references are dropped here; the volume actor is not destroyed by this call.
	Material = nullptr;
	Volume = nullptr;
	Super::Deinitialize();
}

UMaterialInstanceDynamic* UVornOutlineSubsystem::GetMaterial() const
{
	return Material.Get();
}

APostProcessVolume* UVornOutlineSubsystem::GetVolume() const
{
	return Volume.Get();
}

bool UVornOutlineSubsystem::IsTickable() const
{
	const UWorld* World = GetWorld();
	return World && !World->IsDedicatedServer();
}

bool UVornOutlineSubsystem::IsHoverOutlineOn()
{
	return VornConsoleVars::IsHoverOutlineEnabled();
}

bool UVornOutlineSubsystem::IsTeamOutlineBodyOnly()
{
	return CVarVornOutlineTeamParts.GetValueOnGameThread() != 0;
}

bool UVornOutlineSubsystem::HasOpaqueMaterial(const UPrimitiveComponent* Component)
{
	if (!Component) return false;
	const int32 Slots = Component->GetNumMaterials();
	if (Slots <= 0) return true;
	// One fitting slot is enough: a mesh with a translucent slot followed by a masked one gives
	// true. False needs every slot to be filled with some other blend mode.
	for (int32 Slot = 0; Slot < Slots; ++Slot)
	{
		const UMaterialInterface* Slotted = Component->GetMaterial(Slot);
		if (!Slotted) return true;
		const EBlendMode Mode = Slotted->GetBlendMode();
		if (Mode == BLEND_Opaque || Mode == BLEND_Masked) return true;
	}
	return false;
}

int32 UVornOutlineSubsystem::GetUnitRelation(const AVornUnitBase* Unit, const AVornPlayerState* Player, EVornTeam Team)
{
	if (!Unit) return 0;
	// Ownership is tested before the side, so the player's own unit gives 1 and not 2. With Team
	// None only 1 or 4 can come out for a unit, because both side tests need a real Team.
	if (Player && Unit->GetOwningPlayerState() == Player) return 1;
	if (Team != EVornTeam::None && Unit->GetTeam() == Team) return 2;
	if (Team != EVornTeam::None && Unit->GetTeam() != EVornTeam::None && Unit->GetTeam() != Team && Unit->GetTeam() != EVornTeam::Neutral)
		return 3;
	return 4;
}

APlayerController* UVornOutlineSubsystem::GetFirstLocalPlayerController() const
{
	return VornUnitUtil::GetLocalPlayerController(GetWorld());
}

// ---------------------------------------------------------------------------------------------------
// The frame
// ---------------------------------------------------------------------------------------------------

void UVornOutlineSubsystem::Tick(float DeltaTime)
{
	// The menu world's ink-only step belongs to the menu's own controller, which this world never has.
	const APlayerController* Controller = GetFirstLocalPlayerController();
	// Without a local controller the whole frame is skipped: stencils, parameters and volume
	// weight stay as they were, and the refresh timer does not advance.
	if (!Controller) return;

	// Must come before everything that hands out values, because it stores the Viewer and
	// ViewerTeam that GetOutlineValue compares units with.
	const bool bViewerChanged = FindViewer(Controller);

	const FSwitches Read = ReadSwitches();
	// The first tick has no earlier switches to compare with, so it counts as a change and leads
	// to a full refresh.
	const bool bSwitchesChanged = !bSwitchesValid || !(Read == Switches);
	// When only the set of outlined parts changes, a unit's stencil value stays the same, so the
	// refresh below has to be forced to reach the parts. The first tick has no earlier setting and
	// needs no force.
	const bool bBodyOnlyChanged = bSwitchesValid && Read.bBodyOnly != Switches.bBodyOnly;
	if (bSwitchesChanged)
	{
		VORN_LOG(LogVorn, Log, "Contornos: mouse %d, time %d (pecas %s%s), geral %d; quem olha %s", Read.bHover ? 1 : 0, Read.bTeam ? 1 : 0,
			Read.bBodyOnly ? "so corpo e arma" : "todas", Read.bStructures ? ", com estruturas" : "", Read.bInk ? 1 : 0,
			VornTeamUtil::GetTeamDisplayName(ViewerTeam).c_str());
		Switches = Read;
		bSwitchesValid = true;
	}

	// EnsureMaterial stands last so that nothing is loaded while all three outlines are off.
	const bool bMaterialReady = (Switches.bHover || Switches.bTeam || Switches.bInk) && EnsureMaterial();
	// Set before any GiveValue call, since GetOutlineValue reads it; without a material no unit
	// gets a side value.
	bTeamColouringActive = Switches.bTeam && bMaterialReady;
	const bool bInkActive = Switches.bInk && bMaterialReady;

	AVornUnitBase* Candidate = HoverCandidate.Get();
	// The candidate comes from a weak pointer, so a destroyed unit reads as null; a dead unit, a
	// disabled switch or a missing material also ends the hover.
	AVornUnitBase* NewHovered = Switches.bHover && bMaterialReady && Candidate && Candidate->IsAlive() ? Candidate : nullptr;
	if (NewHovered != HoveredUnit.Get())
	{
		AVornUnitBase* Previous = HoveredUnit.Get();
		// Replaced before the previous unit gets its value, otherwise that unit would still count
		// as hovered. An enemy then falls from 11 to 3 with team outlines on, or to 0 with them
		// off.
		HoveredUnit = NewHovered;
		if (Previous) GiveValue(Previous, false);
		VORN_LOG(LogVorn, VeryVerbose, "Contorno: mouse em %s", NewHovered ? NewHovered->GetName().c_str() : "None");
	}
	// Given every tick, so a change of side or owner shows on the hovered unit without waiting for
	// the periodic refresh.
	if (NewHovered) GiveValue(NewHovered, false);

	RefreshTimer += std::max(DeltaTime, 0.f);
	// With team outlines on, all units are visited about ten times a second, which also picks up
	// new units and changed sides: at 0.016 s a tick the seventh tick reaches 0.112 and refreshes.
	// A switch change refreshes even with team outlines off, which is how the old side values get
	// cleared. A viewer change alone needs no pass then, because only the hovered unit carries a
	// value.
	if (bSwitchesChanged || (bTeamColouringActive && (bViewerChanged || RefreshTimer >= 0.1f)))
	{
		RefreshTimer = 0.f;
		RefreshAllUnits(bBodyOnlyChanged);
	}

	// Also runs with every outline off, so that the On parameters return to 0.
	if (Material) ApplySwitchesAndColors(NewHovered != nullptr, bTeamColouringActive, bInkActive);
	UpdateBlendable(NewHovered != nullptr || bTeamColouringActive || bInkActive);
}

bool UVornOutlineSubsystem::FindViewer(const APlayerController* Controller)
{
	// Replays are not played back by this game, so the viewer is always the local player.
	AVornPlayerState* NewViewer = Controller ? Controller->GetPlayerState<AVornPlayerState>() : nullptr;
	const EVornTeam NewTeam = NewViewer ? NewViewer->GetTeam() : EVornTeam::None;
	// Both are compared before being overwritten: a player can change sides under the same player
	// state, and a new state can have the same side.
	const bool bChanged = NewTeam != ViewerTeam || NewViewer != Viewer.Get();
	Viewer = NewViewer;
	ViewerTeam = NewTeam;
	return bChanged;
}

UVornOutlineSubsystem::FSwitches UVornOutlineSubsystem::ReadSwitches() const
{
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	// All switches are read into one copy, so Tick can compare them as a whole and the frame keeps
	// to one set of answers.
	FSwitches Read;
	Read.bHover = IsHoverOutlineOn();
	Read.bTeam = VornConsoleVars::IsTeamOutlineEnabled();
	Read.bInk = VornConsoleVars::IsInkOutlineEnabled();
	Read.bBodyOnly = IsTeamOutlineBodyOnly();
	Read.bStructures = Settings->bTeamOutlineStructures;
	Read.bAbsoluteColours = Settings->bTeamOutlineAbsoluteColors;
	return Read;
}

int32 UVornOutlineSubsystem::GetOutlineValue(const AVornUnitBase* Unit) const
{
	// A viewer without a playable side gets no outlines at all, not even for the hovered unit.
	if (!Unit || !Unit->IsAlive() || !VornTeamUtil::IsPlayableTeam(ViewerTeam)) return 0;
	const bool bHovered = Unit == HoveredUnit.Get();
	const EVornUnitKind Kind = Unit->GetUnitKind();
	// Structures and Ancients need the structures switch for a side outline, but hovering marks
	// them regardless.
	const bool bTeamOutlined = bTeamColouringActive && ((Kind != EVornUnitKind::Structure && Kind != EVornUnitKind::Ancient) || Switches.bStructures);
	if (!bHovered && !bTeamOutlined) return 0;
	// Enemy is what remains once the other cases are ruled out, and ownership goes before side so
	// that an own unit is not taken for an ally. The hover bit is added on top, for example 2 + 8
	// = 10 for a hovered ally.
	int32 Relation = 3;
	if (Viewer.Get() && Unit->GetOwningPlayerState() == Viewer.Get()) Relation = 1;
	else if (Unit->GetTeam() == ViewerTeam) Relation = 2;
	else if (Unit->GetTeam() == EVornTeam::Neutral || Unit->GetTeam() == EVornTeam::None) Relation = 4;
	return Relation + (bHovered ? HoverBit : 0);
}

void UVornOutlineSubsystem::GiveValue(AVornUnitBase* Unit, bool bForce) const
{
	const int32 Value = GetOutlineValue(Unit);
	// Force is passed on only for a marked unit; a value of 0 has no parts to mark again.
	Unit->SetOutlineStencil(Value, bForce && Value > 0);
}

void UVornOutlineSubsystem::RefreshAllUnits(bool bForce)
{
	for (TActorIterator<AVornUnitBase> It(GetWorld()); It; ++It)
		GiveValue(*It, bForce);
}

// ---------------------------------------------------------------------------------------------------
// Material and volume
// ---------------------------------------------------------------------------------------------------

bool UVornOutlineSubsystem::EnsureMaterial()
{
	if (Material) return true;
	if (bMaterialTried) return false;
	// Set before the load, so a failed load is tried and warned about once for this subsystem and
	// not on every tick.
	bMaterialTried = true;
	const FSoftObjectPath& Path = UVornGameSettings::Get()->OutlineMaterial;
	UMaterialInterface* Base = FAssetManager::DoesAssetExist(Path) ? FAssetManager::LoadAsset<UMaterialInterface>(Path) : nullptr;
	if (!Base)
	{
		VORN_LOG(LogVorn, Warning, "Contornos: material %s nao carregou (rode o build_fx.py)", Path.ToString().c_str());
		return false;
	}
	Material = UMaterialInstanceDynamic::Create(Base, this);
	ApplyMaterialParams();
	// The new instance has received none of these values yet. As -1 is neither 0 nor 1, the next
	// ApplySwitchesAndColors writes all three switches, and the cleared flag makes it write all
	// four colours.
	AppliedHoverOn = AppliedTeamOn = AppliedInkOn = -1.f;
	bColoursWritten = false;
	VORN_LOG(LogVorn, Log, "Contornos: passe %s", Path.ToString().c_str());
	// A value below 3 only gives a warning; the material is still used.
	if (const IConsoleVariable* CustomDepth = FConsoleManager::Get().FindVariable("r.CustomDepth"); CustomDepth && CustomDepth->GetInt() < 3)
		VORN_LOG(LogVorn, Warning, "Contornos: r.CustomDepth=%d; o contorno de mouse e o de time precisam de 3 (com stencil)", CustomDepth->GetInt());
	return true;
}

void UVornOutlineSubsystem::ApplyMaterialParams()
{
	UMaterialInstanceDynamic* Instance = Material.Get();
	if (!Instance) return;
	const UVornGameSettings* Settings = UVornGameSettings::Get();
	const std::pair<const char*, float> Scalars[] = {
		{"HoverWidth", Settings->HoverOutlineWidth},
		{"HoverIntensity", Settings->HoverOutlineIntensity},
		{"HoverGlow", Settings->HoverOutlineGlow},
		{"TeamWidth", Settings->TeamOutlineWidth},
		{"TeamIntensity", Settings->TeamOutlineIntensity},
		{"TeamOpacity", Settings->TeamOutlineOpacity},
		{"InkWidth", Settings->InkOutlineWidth},
		{"InkDepthThreshold", Settings->InkDepthThreshold},
		{"InkDepthSoftness", Settings->InkDepthSoftness},
		{"InkNormalThreshold", Settings->InkNormalThreshold},
		{"InkNormalSoftness", Settings->InkNormalSoftness},
		{"InkDarkness", Settings->InkDarkness},
		{"InkFadeStart", Settings->InkFadeStart},
		{"InkFadeEnd", Settings->InkFadeEnd},
		{"InkSkyDepth", Settings->InkSkyDepth},
	};
	for (const auto& [Name, Value] : Scalars) Instance->SetScalarParameterValue(FName(Name), Value);
	// Written after the settings so that an override wins over a setting of the same name. Once an
	// override is removed, the next call puts the listed setting back.
	for (const auto& [Name, Value] : ParamOverrides) Instance->SetScalarParameterValue(Name, Value);
}

void UVornOutlineSubsystem::ApplySwitchesAndColors(bool bHover, bool bTeam, bool bInk)
{
	UMaterialInstanceDynamic* Instance = Material.Get();
	if (!Instance) return;
	const auto WriteSwitch = [Instance](const char* Name, bool bOn, float& Applied) {
		const float Value = bOn ? 1.f : 0.f;
		// An exact comparison is enough, because Applied only ever holds -1, 0 or 1.
		if (Value == Applied) return;
		Instance->SetScalarParameterValue(FName(Name), Value);
		Applied = Value;
	};
	WriteSwitch("HoverOn", bHover, AppliedHoverOn);
	WriteSwitch("TeamOn", bTeam, AppliedTeamOn);
	WriteSwitch("InkOn", bInk, AppliedInkOn);

	// Default colours by relation, in the order own, ally, enemy, neutral.
	FLinearColor Palette[4] = {FLinearColor(0.08f, 0.38f, 1.f, 1.f), FLinearColor(0.08f, 0.85f, 0.18f, 1.f), FLinearColor(1.f, 0.08f, 0.05f, 1.f),
		FLinearColor(1.f, 0.72f, 0.04f, 1.f)};
	if (Switches.bAbsoluteColours)
	{
		// By-team colours make own and allied units look alike. An East viewer gets the East
		// orange at 0 and 1 and the West blue at 2. A viewer on neither side has no opposite, so
		// index 2 takes the grey default.
		const EVornTeam Other = ViewerTeam == EVornTeam::West ? EVornTeam::East : (ViewerTeam == EVornTeam::East ? EVornTeam::West : EVornTeam::None);
		Palette[0] = Palette[1] = OutlineTeamColour(ViewerTeam);
		Palette[2] = OutlineTeamColour(Other);
		Palette[3] = OutlineTeamColour(EVornTeam::Neutral);
	}
	for (int32 Index = 0; Index < 4; ++Index)
	{
		// The first pass writes all four colours whatever AppliedColours holds; later passes write
		// only those that changed.
		if (bColoursWritten && !Differs(Palette[Index], AppliedColours[Index])) continue;
		Instance->SetVectorParameterValue(ColourParameters[Index], Palette[Index]);
		AppliedColours[Index] = Palette[Index];
	}
	bColoursWritten = true;
}

void UVornOutlineSubsystem::UpdateBlendable(bool bOn)
{
	float Weight = 0.f;
	if (bOn)
	{
		// The weak pointer turns invalid if the volume is destroyed, and the next tick with an
		// outline on makes a new one. A failed spawn leaves the applied weight alone and is tried
		// again next tick.
		if (!Volume.IsValid() && !CreateOutlineVolume()) return;
		Weight = 1.f;
	}
	else if (!Volume.IsValid())
	{
		// No volume is made just to switch the outlines off.
		return;
	}
	// Once made, the volume stays and only the material's weight moves between 0 and 1, written
	// when it changes.
	if (!Material || Weight == AppliedBlendWeight) return;
	Volume->SetBlendableWeight(Material.Get(), Weight);
	AppliedBlendWeight = Weight;
}

bool UVornOutlineSubsystem::CreateOutlineVolume()
{
	UWorld* World = GetWorld();
	if (!World) return false;
	FActorSpawnParameters Params;
	Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
	Params.Owner = GetFirstLocalPlayerController();
	const FName Wanted("VornOutlineVolume");
	// The fixed name is requested only if no actor in the world bears it; otherwise Params.Name
	// stays unset.
	bool bNameFree = true;
	for (TActorIterator<AActor> It(World); It; ++It)
		if ((*It)->GetFName() == Wanted) bNameFree = false;
	if (bNameFree) Params.Name = Wanted;
	APostProcessVolume* Made = World->SpawnActor<APostProcessVolume>(APostProcessVolume::StaticClass(), FVector::ZeroVector, FRotator::ZeroRotator, Params);
	if (!Made) return false;
	// Unbound, the volume acts on the whole scene although it stands at the origin. Its own weight
	// stays 1, as switching is done through the material's weight.
	Made->bUnbound = true;
	Made->Priority = 0.f;
	Made->BlendWeight = 1.f;
	// Forgets the weight given to an earlier volume. Had it stayed at 1, UpdateBlendable would see
	// no change and never hand the material to the new volume.
	AppliedBlendWeight = -1.f;
	VORN_LOG(LogVorn, Log, "Contornos: volume de pos-processo %s%s", Made->GetName().c_str(), bVolumeMade ? " (recriado)" : "");
	bVolumeMade = true;
	Volume = Made;
	return true;
}

// ---------------------------------------------------------------------------------------------------
// Console
// ---------------------------------------------------------------------------------------------------

void UVornOutlineSubsystem::SetParamOverride(FName Parameter, std::optional<float> Value)
{
	if (Value) ParamOverrides[Parameter] = *Value;
	else ParamOverrides.erase(Parameter);
	// Before the material is loaded this returns without effect, but the override stays in the map
	// and EnsureMaterial applies it later.
	ApplyMaterialParams();
}

void UVornOutlineSubsystem::LogInfo() const
{
	// The highest value handed out is 4 + 8 = 12, so 16 counters cover it; anything outside 0 to
	// 15 is counted at the nearer end.
	int32 Counts[16] = {};
	int32 Units = 0;
	for (TActorIterator<AVornUnitBase> It(GetWorld()); It; ++It)
	{
		++Units;
		Counts[std::clamp((*It)->GetOutlineStencil(), 0, 15)]++;
	}
	FString Marked;
	// Starts at 1 to leave out unmarked units. Five allies and one hovered enemy give " 2:5 11:1".
	for (int32 Value = 1; Value <= 15; ++Value)
		if (Counts[Value] > 0) Marked += Printf(" %d:%d", Value, Counts[Value]);
	if (Marked.empty()) Marked = " nenhuma";
	const APostProcessVolume* Made = Volume.Get();
	VORN_LOG(LogVorn, Log,
		"Contornos: mundo %s%s, mouse %s, time %s (valendo %s, pecas %s), geral %s, cores %s, quem olha %s%s; material %s, volume %s peso %.0f; %d "
		"unidades, marcadas (valor:quantas)%s",
		GetWorld()->GetName().c_str(), "", YesNo(Switches.bHover), YesNo(Switches.bTeam), YesNo(bTeamColouringActive), YesNo(Switches.bBodyOnly),
		YesNo(Switches.bInk), Switches.bAbsoluteColours ? "do time" : "por relacao", VornTeamUtil::GetTeamDisplayName(ViewerTeam).c_str(),
		Viewer.Get() ? " (jogador local)" : " (sem PlayerState: nada marcado)", Material ? "ok" : "nao carregado",
		Made ? Made->GetName().c_str() : "nenhum", AppliedBlendWeight, Units, Marked.c_str());
}

namespace
{
	// The lambda runs while the program's statics are initialised, which registers both command
	// bodies without a call from elsewhere. The constant exists only to trigger it.
	const bool GOutlineCommandsGiven = [] {
		VornConsoleCommands::SetCommandBody("vorn.Outline.Param", [](const TArray<FString>& Args, UWorld* World) {
			UVornOutlineSubsystem* Outlines = UVornOutlineSubsystem::Get(World);
			double Number = 0.0;
			// The number is parsed inside the condition, and only when a second argument is
			// present. Text that is not a number prints the usage and leaves the overrides as they
			// were.
			if (!Outlines || Args.empty() || Args.size() > 2 || (Args.size() == 2 && !StringUtil::ParseDouble(Args[1], Number)))
			{
				VORN_LOG(LogVorn, Log, "Uso: vorn.Outline.Param <Nome> [valor] (ex.: InkNormalThreshold 0.2; sem valor volta ao ini)");
				return;
			}
			// A name alone gives an empty value, which SetParamOverride takes as removal.
			const std::optional<float> Value = Args.size() == 2 ? std::optional<float>(static_cast<float>(Number)) : std::nullopt;
			Outlines->SetParamOverride(FName(Args[0]), Value);
			VORN_LOG(LogVorn, Log, "Contornos: parametro %s %s%s", Args[0].c_str(), Value ? Printf("= %.4f", *Value).c_str() : "volta ao ini",
				Outlines->GetMaterial() ? "" : " (material ainda nao carregado)");
		});
		VornConsoleCommands::SetCommandBody("vorn.Outline.Info", [](const TArray<FString>&, UWorld* World) {
			const UVornOutlineSubsystem* Outlines = UVornOutlineSubsystem::Get(World);
			if (!Outlines)
			{
				VORN_LOG(LogVorn, Log, "Contornos: sem subsistema neste mundo");
				return;
			}
			Outlines->LogInfo();
		});
		return true;
	}();
}
