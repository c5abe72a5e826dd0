/*
 * Decides how a shot looks by trying the installed settings object first, then falling back to
 * styles built in code. The object sits in one process-wide weak slot that SetSettings fills and
 * GetSettings reads, so a lookup before installation, or after the object is destroyed, takes the
 * fallback. Glow colours are read from an instance instead.
 */
#include "Korvandrel/FX/VornTracerSettings.h"

VORN_IMPLEMENT_CLASS(UVornTracerSettings)

namespace
{
	TWeakObjectPtr<const UVornTracerSettings>& InstalledSettings()
	{
		static TWeakObjectPtr<const UVornTracerSettings> Settings;
		return Settings;
	}
}

UVornTracerSettings::UVornTracerSettings() = default;

const UVornTracerSettings* UVornTracerSettings::GetSettings()
{
	return InstalledSettings().Get();
}

void UVornTracerSettings::SetSettings(const UVornTracerSettings* Settings)
{
	InstalledSettings() = Settings;
}

FVornShotStyle UVornTracerSettings::GetShotStyle(EVornShotFX Shot)
{
	if (const UVornTracerSettings* Settings = GetSettings())
	{
		// An entry found here replaces the built-in style whole: fields it leaves alone keep the
		// struct's defaults, not the values from MakeDefaultShotStyle.
		const auto Found = Settings->ShotStyles.find(Shot);
		if (Found != Settings->ShotStyles.end()) return Found->second;
	}
	return MakeDefaultShotStyle(Shot);
}

FVornShotStyle UVornTracerSettings::MakeDefaultShotStyle(EVornShotFX Shot)
{
	FVornShotStyle Style;
	switch (Shot)
	{
	case EVornShotFX::Burst:
		Style.VolleyInterval = 0.1f;
		Style.bOneSoundPerVolley = true;
		break;
	case EVornShotFX::Pierce:
	case EVornShotFX::AmmoPiercing:
		Style.TracerScale = 1.6f;
		Style.CoreColor = FLinearColor(0.75f, 0.9f, 1.f, 1.f);
		break;
	case EVornShotFX::Calibrated:
		Style.TracerScale = 1.4f;
		Style.CoreColor = FLinearColor(1.f, 0.95f, 0.7f, 1.f);
		break;
	case EVornShotFX::AmmoIncendiary:
		Style.CoreColor = FLinearColor(1.f, 0.45f, 0.1f, 1.f);
		break;
	case EVornShotFX::TurretFocus:
		Style.TracerScale = 1.2f;
		break;
	// The scale grows with the enumerator's distance from CommandPost: distance 0 gives 1.2,
	// distance 3 gives 1.5. Reordering these enumerators or putting others between them changes
	// the widths.
	case EVornShotFX::CommandPost:
	case EVornShotFX::CommandPostWarm1:
	case EVornShotFX::CommandPostWarm2:
	case EVornShotFX::CommandPostWarm3:
	case EVornShotFX::CommandPostWarm4:
	case EVornShotFX::CommandPostWarm5:
		// Warmer stacks draw thicker tracers.
		Style.TracerScale = 1.2f + 0.1f * static_cast<float>(static_cast<int32>(Shot) - static_cast<int32>(EVornShotFX::CommandPost));
		Style.bOverrideWeapon = true;
		Style.Weapon = EVornWeapon::BunkerMG;
		break;
	default:
		break;
	}
	return Style;
}

FLinearColor UVornTracerSettings::GetGlow(int32 TeamIndex) const
{
	if (TeamIndex == 1) return WestGlow;
	if (TeamIndex == 2) return EastGlow;
	return VornTeamUtil::GetTeamColor(EVornTeam::None);
}
