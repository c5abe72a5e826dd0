#pragma once
// The look of every shot kind and the glow colours of the teams. Without a settings asset the callers
// fall back to the built-in style of each kind and the team colours.
#include "Engine/Core/Math.h"
#include "Engine/Core/SoftObjectPath.h"
#include "Engine/Object/Object.h"
#include "Korvandrel/VornTypes.h"

// The look of one shot kind.
struct FVornShotStyle
{
	float TracerScale = 1.f;
	// Alpha 0: use the team glow instead.
	FLinearColor CoreColor = FLinearColor(1.f, 0.85f, 0.55f, 1.f);
	bool bOverrideWeapon = false;
	EVornWeapon Weapon = EVornWeapon::Rifle;
	// Seconds between the shots of one volley.
	float VolleyInterval = 0.f;
	bool bOneSoundPerVolley = false;
	FSoftObjectPath ImpactSystem;
	float ImpactScale = 1.f;
	FSoftObjectPath TrailSystem;
	float TrailScale = 1.f;
};

class UVornTracerSettings : public UObject
{
	VORN_CLASS(UVornTracerSettings, UObject)

public:
	UVornTracerSettings();

	// The settings asset in use; none while it is missing.
	static const UVornTracerSettings* GetSettings();
	// Installs (or with null removes) the settings asset.
	static void SetSettings(const UVornTracerSettings* Settings);
	// The asset's style of the kind, else the built-in one.
	static FVornShotStyle GetShotStyle(EVornShotFX Shot);
	static FVornShotStyle MakeDefaultShotStyle(EVornShotFX Shot);
	// The glow of a team: 1 West, 2 East; the team colour when the asset has none.
	FLinearColor GetGlow(int32 TeamIndex) const;

	TMap<EVornShotFX, FVornShotStyle> ShotStyles;
	FLinearColor WestGlow = FLinearColor(0.3f, 0.6f, 1.f, 1.f);
	FLinearColor EastGlow = FLinearColor(1.f, 0.35f, 0.25f, 1.f);
};
