#include "Korvandrel/Core/VornTutorialGameMode.h"

#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Units/VornUnitBase.h"

VORN_IMPLEMENT_CLASS(AVornTutorialGameMode)

AVornTutorialGameMode::AVornTutorialGameMode() = default;

bool AVornTutorialGameMode::IsFeatureLocked(EVornTutorialFeature Feature) const
{
	return (FeatureLockMask & (1u << static_cast<uint32>(Feature))) != 0;
}

void AVornTutorialGameMode::SetFeatureLocked(EVornTutorialFeature Feature, bool bLocked)
{
	const uint32 Bit = 1u << static_cast<uint32>(Feature);
	FeatureLockMask = bLocked ? (FeatureLockMask | Bit) : (FeatureLockMask & ~Bit);
}

float AVornTutorialGameMode::GetDamageMultiplier(const AVornUnitBase* Victim, const FVornDamageInfo& Info) const
{
	if (Part != 1 || !Victim || Victim->GetTeam() != EVornTeam::West) return 1.f;
	const AVornUnitBase* Source = Info.Source.Get();
	const AVornPlayerState* SourcePlayer = Source ? Source->GetOwningPlayerState() : nullptr;
	if (!SourcePlayer || !SourcePlayer->IsABot() || SourcePlayer->GetTeam() != EVornTeam::East) return 1.f;
	return 0.5f;
}

AVornTutorialGameMode* AVornTutorialGameMode::GetTutorialGameMode(const UObject* WorldContext)
{
	return Cast<AVornTutorialGameMode>(AVornGameMode::Get(WorldContext));
}
