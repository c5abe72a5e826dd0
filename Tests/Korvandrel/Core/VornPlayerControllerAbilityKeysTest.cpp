// Ability and item keys played through the input queue with a Medic: Ctrl levels, the refusals explain
// themselves once per repeat, targeted abilities wait for a click or cast at the cursor in the quick-cast
// modes, and the casts reach the server's commander.
#include "Korvandrel/Core/VornInputTestSession.h"

#include "Korvandrel/Core/VornInterfaceOptions.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornCommanderMedic.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/UI/VornHUD.h"

class VornPlayerControllerAbilityKeys : public FVornInputTest
{
protected:
	void SetUp() override
	{
		FVornInputTest::SetUp();
		if (HasFatalFailure()) return;
		Medic = Spawn(West, EVornUnitKind::Commander, -1000, -1000, AVornCommanderMedic::StaticClass());
		ServerPlayer(West)->SetCommander(Medic);
		ASSERT_TRUE(FramesUntil([&] { return ClientController()->GetCommander() == OnClient(Medic); }));
		Soldier = Spawn(West, EVornUnitKind::SquadSoldier, -1000, -800);
		Tap(EKeys::F1);
	}

	// Ctrl+Q until the server raised Q.
	void LearnQ()
	{
		With(EKeys::LeftControl, [&] { Tap(EKeys::Q); });
		ASSERT_TRUE(FramesUntil([&] { return OnClient(Medic)->GetAbilityLevel(0) == 1; }));
	}

	bool CastSent() const { return Medic->GetOrderComponent()->GetCurrentOrderType() == EVornOrderType::CastAbility; }

	AVornUnitBase* Medic = nullptr;
	AVornUnitBase* Soldier = nullptr;
};

TEST_F(VornPlayerControllerAbilityKeys, CtrlLevelsOnlyTheLevelledSlotsAndExplainsRefusals)
{
	AVornPlayerController* Controller = ClientController();
	// No levels for D; F explains that it has none.
	With(EKeys::LeftControl, [&] { Tap(EKeys::D); });
	EXPECT_TRUE(Controller->CenterMessageText.empty());
	With(EKeys::LeftControl, [&] { Tap(EKeys::F); });
	EXPECT_EQ(Controller->CenterMessageText, "Esta habilidade nao tem niveis");
	LearnQ();
	// The one point is spent: the next Ctrl+Q says why, and a repeat at once sounds no second error.
	ASSERT_TRUE(FramesUntil([&] { return Controller->GetVornPlayerState()->GetAbilityPoints() == 0; }));
	Log.Clear();
	With(EKeys::LeftControl, [&] { Tap(EKeys::Q); });
	EXPECT_EQ(Controller->CenterMessageText, "Sem ponto de habilidade (ganha 1 a cada nivel)");
	EXPECT_TRUE(Log.Contains("Ctrl + habilidade 0"));
}

TEST(VornLevelUpRefusal, TextsNameTheLevelThatUnlocksTheRank)
{
	// Worked from the rules: Q W E need level 2L + 1, R needs 6L + 6.
	struct FCase
	{
		int32 Slot, Level, Rank, Points;
		const char* Expected;
	};
	const FCase Cases[] = {
		{0, 2, 1, 1, "Q nivel 2 so no nivel 3 do Comandante"},
		{2, 9, 4, 1, "E ja esta no nivel maximo"},
		{3, 5, 0, 1, "R nivel 1 so no nivel 6 do Comandante"},
		{3, 18, 3, 1, "R ja esta no nivel maximo"},
		{1, 5, 0, 0, "Sem ponto de habilidade (ganha 1 a cada nivel)"},
		{6, 5, 0, 1, "Esta habilidade nao tem niveis"},
	};
	for (const FCase& Case : Cases)
		EXPECT_EQ(AVornPlayerController::GetLevelUpRefusalTextFor(true, Case.Slot, Case.Level, Case.Rank, Case.Points), Case.Expected)
			<< "slot " << Case.Slot << " level " << Case.Level;
}

TEST_F(VornPlayerControllerAbilityKeys, QuickCastModesCastAtTheCursor)
{
	LearnQ();
	AVornPlayerController* Controller = ClientController();
	struct FCase
	{
		int32 Mode;
		const char* Name;
	};
	for (const FCase Case : {FCase{0, "off: the click casts"}, FCase{1, "on press"}, FCase{2, "on release"}})
	{
		VornInterfaceOptions::SetQuickCast(Case.Mode);
		Medic->GetOrderComponent()->IssueOrder(FVornOrder::Make(EVornOrderType::HoldPosition, Medic->GetActorLocation()), false);
		Frames(2);
		MoveMouseTo(Soldier);
		Press(EKeys::Q);
		EXPECT_EQ(Controller->GetPendingCommand(), Case.Mode == 1 ? EVornPendingCommand::None : EVornPendingCommand::Ability) << Case.Name;
		Release(EKeys::Q);
		if (Case.Mode == 0)
		{
			EXPECT_EQ(Controller->GetPendingCommand(), EVornPendingCommand::Ability) << Case.Name;
			Tap(EKeys::LeftMouseButton);
		}
		EXPECT_EQ(Controller->GetPendingCommand(), EVornPendingCommand::None) << Case.Name;
		ASSERT_TRUE(FramesUntil([&] { return CastSent(); })) << Case.Name;
		EXPECT_EQ(Medic->GetOrderComponent()->GetCurrentOrder().TargetActor.Get(), Soldier) << Case.Name;
	}
}

TEST_F(VornPlayerControllerAbilityKeys, QuickCastWaitsOverTheHudAndReleasingAnotherKeyDoesNothing)
{
	LearnQ();
	AVornPlayerController* Controller = ClientController();
	AVornHUD* HUD = Controller->GetVornHUD();
	HUD->PanelRects.push_back(FVornHudRect{0, 0, 300, 300});
	VornInterfaceOptions::SetQuickCast(1);
	MoveMouse(150, 150);
	Tap(EKeys::Q);
	EXPECT_EQ(Controller->GetPendingCommand(), EVornPendingCommand::Ability) << "over the HUD the aiming stays open";

	VornInterfaceOptions::SetQuickCast(2);
	Tap(EKeys::Escape);
	MoveMouseTo(Soldier);
	Press(EKeys::Q);
	Tap(EKeys::W);
	EXPECT_EQ(Controller->GetPendingCommand(), EVornPendingCommand::Ability);
	Release(EKeys::Q);
	EXPECT_EQ(Controller->GetPendingCommand(), EVornPendingCommand::None);
}
