/*
 * Runs a mode in which held capture points earn gold and wear down the morale of the side holding
 * less. A timer started in BeginPlay collects the placed points and passes them to ScorePoints,
 * which pays gold first and drains morale second. Captured intel arrives separately through
 * OnIntelCaptured and costs morale too. Either path can end the match, and both do nothing once
 * the phase is Ended. GoldRemainder carries fractions of gold from one tick to the next.
 */
#include "Korvandrel/Core/VornOffensiveGameMode.h"

#include "Engine/Core/Log.h"
#include "Engine/Object/Property.h"
#include "Engine/World/ActorIterator.h"
#include "Engine/World/World.h"
#include "Korvandrel/Core/VornGameState.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"

#include <cmath>

VORN_IMPLEMENT_CLASS(AVornOffensiveGameMode)

namespace
{
	// The map's capture point class, found by name so that the scoring reads any placed point.
	const char* const CapturePointClassName = "AVornCapturePoint";

	// A field of Object by name when it has exactly type T; null otherwise.
	template <class T> const T* ReadField(const UObject* Object, const char* Name)
	{
		// Comparing the operations table checks the field's type before the cast below. A renamed
		// or retyped field therefore gives null instead of being read as the wrong type.
		const FProperty* Property = FPropertyRegistry::FindProperty(Object->GetClass(), FName(Name));
		if (!Property || Property->Ops != &GetPropertyOps<T>()) return nullptr;
		return static_cast<const T*>(Property->GetValuePtr(Object));
	}

	int32 SideIndex(EVornTeam Team)
	{
		return Team == EVornTeam::West ? 0 : Team == EVornTeam::East ? 1 : -1;
	}
}

AVornOffensiveGameMode::AVornOffensiveGameMode()
{
	OutpostTeleportUnlockSeconds = 0.f;
}

bool AVornOffensiveGameMode::IsOffensiveMode(const UObject* WorldContext)
{
	return Cast<AVornOffensiveGameMode>(AVornGameMode::Get(WorldContext)) != nullptr;
}

void AVornOffensiveGameMode::BeginPlay()
{
	Super::BeginPlay();
	// The amounts in ScorePoints are per call, so this one-second interval is what makes them
	// per-second rates. Changing it changes both income and drain.
	GetWorldTimerManager().SetTimer(ScoringTimer, this, &AVornOffensiveGameMode::ScoreCapturePoints, 1.f, true, 1.f);
	VORN_LOG(LogVorn, Log, "Modo Ofensiva: %d ponto(s) de captura", static_cast<int32>(GatherCapturePoints().size()));
}

TArray<FVornCapturePointState> AVornOffensiveGameMode::GatherCapturePoints() const
{
	TArray<FVornCapturePointState> Points;
	const UClass* PointClass = UClass::FindClass(CapturePointClassName);
	const UWorld* World = GetWorld();
	if (!PointClass || !World) return Points;
	for (TActorIterator<AActor> It(World, PointClass); It; ++It)
	{
		FVornCapturePointState Point;
		// A point lacking either field is still listed, with the struct's default in its place.
		if (const EVornTeam* Owner = ReadField<EVornTeam>(*It, "OwnerTeam")) Point.OwnerTeam = *Owner;
		if (const bool* bCentral = ReadField<bool>(*It, "bIsCentral")) Point.bIsCentral = *bCentral;
		Points.push_back(Point);
	}
	return Points;
}

void AVornOffensiveGameMode::ScoreCapturePoints()
{
	ScorePoints(GatherCapturePoints());
}

void AVornOffensiveGameMode::ScorePoints(const TArray<FVornCapturePointState>& Points)
{
	AVornGameState* GameState = AVornGameState::Get(this);
	// The timer keeps firing outside live play, so this test holds back gold and drain before the
	// clock starts, during the preparation and after the end.
	if (!GameState || GameState->GetPhase() == EVornMatchPhase::Ended || !GameState->IsMatchClockRunning() || GameState->GetMatchTime() < 0.f)
		return;
	int32 Count[2] = {0, 0};
	int32 Weight[2] = {0, 0};
	for (const FVornCapturePointState& Point : Points)
	{
		const int32 Side = SideIndex(Point.OwnerTeam);
		if (Side < 0) continue;
		Count[Side] += 1;
		// Gold goes by the plain count, morale by this weight: a central point and an ordinary one
		// give a count of 2 but a weight of 3.
		Weight[Side] += Point.bIsCentral ? 2 : 1;
	}

	const EVornTeam Sides[2] = {EVornTeam::West, EVornTeam::East};
	for (int32 Side = 0; Side < 2; ++Side)
	{
		GoldRemainder[Side] += static_cast<float>(Count[Side]) * GoldPerPointPerSecond;
		// Gold is paid in whole units and the rest waits. At 1.5 per tick, the first tick pays 1
		// and keeps 0.5, the second reaches 2 and pays 2. Each player of the side gets the full
		// amount, not a share.
		if (GoldRemainder[Side] < 1.f) continue;
		const float Whole = std::floor(GoldRemainder[Side]);
		GoldRemainder[Side] -= Whole;
		for (AVornPlayerState* Player : GetPlayersOfTeam(Sides[Side])) Player->AddGold(static_cast<int32>(Whole), true);
	}

	const int32 Difference = std::abs(Weight[0] - Weight[1]);
	if (Difference == 0) return;
	// A lead of 1 drains 1 and a lead of 2 drains 2, but from 3 up the drain is a flat 4. Weights
	// of 4 against 1 cost the weaker side 4 morale.
	const float Drain = Difference >= 3 ? 4.f : static_cast<float>(Difference);
	const EVornTeam Drained = Weight[0] < Weight[1] ? EVornTeam::West : EVornTeam::East;
	GameState->AddMorale(Drained, -Drain);
	// AddMorale stops at zero, so an exhausted side reads exactly 0 here.
	if (GameState->GetMorale(Drained) > 0.f) return;
	VORN_LOG(LogVorn, Log, "Moral do time %s zerada", VornTeamUtil::GetTeamDisplayName(Drained).c_str());
	EndMatch(VornTeamUtil::GetOpposingTeam(Drained));
}

void AVornOffensiveGameMode::OnIntelCaptured(EVornTeam CapturingTeam, EVornTeam CaseTeam)
{
	AVornGameState* GameState = AVornGameState::Get(this);
	if (!GameState || GameState->GetPhase() == EVornMatchPhase::Ended) return;
	GameState->AddIntelCapture(CapturingTeam);
	GameState->AddMorale(CaseTeam, -MoralePerIntelCapture);
	// Read after both updates, so the capture just made counts towards the win.
	const int32 Captures = GameState->GetIntelCaptures(CapturingTeam);
	VORN_LOG(LogVorn, Log, "Captura de Inteligencia: time %s tem %d", VornTeamUtil::GetTeamDisplayName(CapturingTeam).c_str(), Captures);
	// A case of neither side has no morale to lose: its capture decides the match at once.
	if (Captures >= IntelCapturesToWin || GameState->GetMorale(CaseTeam) <= 0.f) EndMatch(CapturingTeam);
}
