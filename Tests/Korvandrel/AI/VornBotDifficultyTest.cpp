// The difficulty a match's travel options name reaches every bot the match spawns: how often it
// thinks, how it walks its lane and when it falls back.
#include "Korvandrel/VornTestWorld.h"

#include "Engine/Core/StringFormat.h"
#include "Engine/World/ActorIterator.h"
#include "Korvandrel/AI/VornBotController.h"
#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornUnitBase.h"

using VornBotDifficultyFromTravel = FVornTestWorld;

TEST_F(VornBotDifficultyFromTravel, SetsTheThinkPeriodLaneWalkAndRetreatOfEveryBot)
{
	struct FCase
	{
		const char* Option;
		EVornBotDifficulty Expected;
		float ThinkSeconds;
		EVornOrderType LaneWalk;
		bool bRetreatsAtThirtyPercent;
	};
	// An unreadable text leaves the settings' difficulty, Medium.
	const FCase Cases[] = {
		{"facil", EVornBotDifficulty::Easy, 1.0f, EVornOrderType::AttackMove, false},
		{"2", EVornBotDifficulty::Medium, 0.5f, EVornOrderType::Move, true},
		{"HARD", EVornBotDifficulty::Hard, 0.3f, EVornOrderType::Move, true},
		{"impossivel", EVornBotDifficulty::Medium, 0.5f, EVornOrderType::Move, true},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Option);
		CreateTestWorld(NM_Standalone, nullptr, Printf("?BotsWest=1?BotsEast=0?BotDifficulty=%s", Case.Option));
		TActorIterator<AVornBotController> It(World);
		ASSERT_TRUE(It);
		AVornBotController* Bot = *It;
		EXPECT_EQ(Bot->GetDifficulty(), Case.Expected);
		EXPECT_FLOAT_EQ(World->GetTimerManager().GetTimerRate(Bot->ThinkTimer), Case.ThinkSeconds);

		// Far from the front it holds on its (map without lanes: base to base) route, it walks there.
		AVornUnitBase* Commander = Bot->GetCommander();
		ASSERT_NE(Commander, nullptr);
		Commander->SetActorLocation(FVector(3000.0, 0.0, 0.0));
		Advance(1.25);
		EXPECT_EQ(Commander->GetOrderComponent()->GetCurrentOrderType(), Case.LaneWalk);

		Commander->Attributes->SetHealth(Commander->Attributes->GetMaxHealth() * 0.3f);
		Advance(Case.ThinkSeconds + 0.125);
		EXPECT_EQ(Bot->GetBotState(), Case.bRetreatsAtThirtyPercent ? EVornBotState::Retreating : EVornBotState::Laning);
	}
}
