// What the player sees of the server's feedback: damage numbers that merge rapid hits and wait for the
// bullet, hit sounds for the own commander's hits only, bounded lists on both sides, the centre message's
// fade and the notices that arrive from the server.
#include <gtest/gtest.h>

#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/FX/VornAudioLibrary.h"
#include "Korvandrel/FX/VornTracerSubsystem.h"
#include "Korvandrel/Units/VornKamikazeDrone.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornTestWorld.h"

// Feeds hit events, rewards, notices and selections to a local player's controller and checks what
// it keeps for the HUD and which sounds it asks for. Hits take two routes here: DisplayHitEvents
// puts them straight into FloatingHits, while QueueHitEvent and the Report functions fill
// PendingHitEvents, which is flushed to the display as time advances. Sounds are counted from the
// records of the tracer subsystem. Timing matters throughout, so the tests move the world's clock
// in small steps and read the lists in between.
class VornPlayerControllerFeedback : public FVornTestWorld
{
protected:
	void SetUp() override
	{
		FVornTestWorld::SetUp();
		Player = AddPlayer("Ana", EVornTeam::West);
		Target = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(500, 0, 0));
	}

	void TearDown() override
	{
		// The hit marker switch is static and one test turns it off. Restoring it here works even
		// when that test fails halfway.
		UVornAudioLibrary::SetHitMarkers(true);
		FVornTestWorld::TearDown();
	}

	// By default the hit comes from the player's commander at distance 0, so it makes a sound and
	// its number shows without delay.
	FVornHitEvent Hit(uint16 Amount, uint16 Flags = FVornHitEvent::FlagByCommander, uint8 DistanceTens = 0) const
	{
		FVornHitEvent Event;
		Event.Target = Target;
		Event.Amount = Amount;
		Event.Flags = Flags;
		Event.DistanceTens = DistanceTens;
		return Event;
	}

	int32 HitSounds() const { return UVornTracerSubsystem::Get(World)->CountRecords("SoundHitFeedback"); }
	// Interface sounds of one kind played so far.
	int32 UISounds(EVornUISound Sound) const
	{
		// A sound's kind is stored as a number in the record's Size field, so it is compared as a
		// float.
		int32 Count = 0;
		for (const FVornFXRecord& Record : UVornTracerSubsystem::Get(World)->GetRecords())
			if (Record.Kind == FName("SoundUI") && Record.Size == static_cast<float>(Sound)) ++Count;
		return Count;
	}

	AVornPlayerController* Player = nullptr;
	AVornUnitBase* Target = nullptr;
};

TEST_F(VornPlayerControllerFeedback, RapidHitsOnOneTargetMergeIntoOneNumber)
{
	Player->DisplayHitEvents({Hit(30)});
	Advance(0.25);
	Player->DisplayHitEvents({Hit(20)});
	ASSERT_EQ(Player->FloatingHits.size(), 1u);
	// 30 and 20, 0.25 s apart, are added into one number of 50.
	EXPECT_EQ(Player->FloatingHits[0].Total, 50);
	EXPECT_EQ(Player->FloatingHits[0].Hits, 2);

	// The first hit is now 0.625 s old and the second just 0.375 s. A new number starts all the
	// same, so the merging time runs from the first hit and is not extended by later ones.
	Advance(0.375);
	Player->DisplayHitEvents({Hit(5)});
	EXPECT_EQ(Player->FloatingHits.size(), 2u) << "a hit 0.6 s after the first starts a new number";

	// Sent at the same moment as the hit of 5, so time would allow a merge; the kill flag alone
	// prevents it.
	Player->DisplayHitEvents({Hit(90, FVornHitEvent::FlagByCommander | FVornHitEvent::FlagKill)});
	EXPECT_EQ(Player->FloatingHits.size(), 3u) << "a killing shot never merges";
}

TEST_F(VornPlayerControllerFeedback, BulletNumbersWaitForTheShotAndOnlyOwnHitsSound)
{
	// 3,000 units away: 300 tens / 450 is clamped to 0.45 s.
	Player->DisplayHitEvents({Hit(40, FVornHitEvent::FlagByCommander | FVornHitEvent::FlagKill, 255)});
	ASSERT_EQ(Player->FloatingHits.size(), 1u);
	// The event carries 255, the largest distance its uint8 can hold, and the wait expected for it
	// is 0.45 s. The time is compared on the real-time clock that ShowTime uses.
	EXPECT_NEAR(Player->FloatingHits[0].ShowTime - World->GetRealTimeSeconds(), 0.45, 1e-4);
	// 0.375 s is short of the wait; the next step brings it to 0.5 s and past it.
	Advance(0.375);
	EXPECT_EQ(HitSounds(), 0);
	Advance(0.125);
	ASSERT_EQ(HitSounds(), 1) << "the sound plays when the number shows";
	// The record's Size tells which hit sound was chosen, here the one for a kill.
	EXPECT_EQ(UVornTracerSubsystem::Get(World)->FindLatest("SoundHitFeedback")->Size, static_cast<float>(UVornAudioLibrary::HitKill));

	// The victim's copy shows at once and makes no sound; neither does a miss.
	Player->DisplayHitEvents({Hit(10, FVornHitEvent::FlagVictimCopy, 255), Hit(0, FVornHitEvent::FlagByCommander | FVornHitEvent::FlagMiss)});
	// This copy has distance 255 like the shot above, yet gets no delay. Index 1 is right because
	// the first number is still in the list after 0.5 s.
	EXPECT_NEAR(Player->FloatingHits[1].ShowTime, World->GetRealTimeSeconds(), 1e-4);
	Advance(1.0);
	EXPECT_EQ(HitSounds(), 1);

	UVornAudioLibrary::SetHitMarkers(false);
	Player->DisplayHitEvents({Hit(40, FVornHitEvent::FlagByCommander | FVornHitEvent::FlagCritical)});
	Advance(0.5);
	EXPECT_EQ(HitSounds(), 1) << "numbers without sound when hit markers are off";
}

TEST_F(VornPlayerControllerFeedback, ListsStayBoundedOnBothSides)
{
	// Server: 25 events within one flush; the client gets the latest 24.
	for (int32 Index = 0; Index < 25; ++Index)
		AVornPlayerController::QueueHitEvent(Player, Hit(static_cast<uint16>(Index + 1), FVornHitEvent::FlagKill));
	// The kill flag keeps the 25 events apart. Their amounts are 1 to 25, so dropping the oldest
	// leaves 2 to 25, which is why the front shows 2 after the flush.
	EXPECT_EQ(Player->PendingHitEvents.size(), 24u);
	Advance(0.125);
	EXPECT_TRUE(Player->PendingHitEvents.empty());
	ASSERT_EQ(Player->FloatingHits.size(), 24u);
	EXPECT_EQ(Player->FloatingHits.front().Total, 2);

	// Client: at most 48 numbers and 24 pop-ups, the oldest dropped.
	TArray<FVornHitEvent> Many(60, Hit(1, FVornHitEvent::FlagKill));
	Player->DisplayHitEvents(Many);
	// 24 numbers were already there and 60 more came in one call, so the limit must hold within a
	// single batch as well.
	EXPECT_EQ(Player->FloatingHits.size(), 48u);
	for (int32 Index = 0; Index < 30; ++Index) Player->AddRewardPopup(FVector::ZeroVector, Index, EVornRewardKind::LastHit);
	ASSERT_EQ(Player->RewardPopups.size(), 24u);
	// Gold runs from 0 to 29; with 24 places the first six are gone and 6 is the oldest left.
	EXPECT_EQ(Player->RewardPopups.front().Gold, 6);
	Advance(3.25);
	Player->AddRewardPopup(FVector::ZeroVector, 1, EVornRewardKind::Team);
	EXPECT_EQ(Player->RewardPopups.size(), 1u) << "old pop-ups go when the next arrives";
	// The cast makes a value no named kind has. It must not be added, and the pop-up already there
	// stays.
	Player->AddRewardPopup(FVector::ZeroVector, 1, static_cast<EVornRewardKind>(200));
	EXPECT_EQ(Player->RewardPopups.size(), 1u) << "a kind outside the list is ignored";
}

TEST_F(VornPlayerControllerFeedback, CenterMessageHoldsThenFades)
{
	FString Text;
	FLinearColor Colour;
	int32 Icon = 0;
	float Age = 0.f;
	// With no message there is nothing to show, and the opacity returned is 0.
	EXPECT_EQ(AVornPlayerController::GetCenterMessage(Player, Text, Colour, Icon, Age), 0.f);
	Player->ShowCenterMessage("Sem energia", FLinearColor(1, 0, 0, 1), 0.2f, 2);
	// The 0.2 s asked for is raised to the shortest time allowed, 0.3 s.
	EXPECT_FLOAT_EQ(Player->CenterMessageDuration, 0.3f);
	EXPECT_FLOAT_EQ(AVornPlayerController::GetCenterMessage(Player, Text, Colour, Icon, Age), 1.f);
	EXPECT_EQ(Text, "Sem energia");
	EXPECT_EQ(Icon, 2);
	Advance(0.125, 0.0625);
	// After 0.125 s, 0.175 s of the 0.3 s remain, and 0.175 / 0.25 gives 0.7. At the start 0.3 /
	// 0.25 would be above 1, hence the full 1 there.
	EXPECT_NEAR(AVornPlayerController::GetCenterMessage(Player, Text, Colour, Icon, Age), 0.7f, 1e-5);
	Advance(0.25, 0.0625);
	// At 0.375 s the message is past its 0.3 s and reads as gone.
	EXPECT_EQ(AVornPlayerController::GetCenterMessage(Player, Text, Colour, Icon, Age), 0.f);
}

TEST_F(VornPlayerControllerFeedback, NoticesFromTheServer)
{
	struct FCase
	{
		EVornAirstrikeNotice Kind;
		// The meaning depends on the kind: a report takes units hit and Commanders among them,
		// while for a received radio A tells the Hangar prize (1) from the other case (2). Busy
		// uses neither.
		int32 A, B;
		const char* Text;
	};
	// The report rows cover the wording: none hit, singular and plural of both words, and no
	// mention of Commanders when there are none.
	const FCase Cases[] = {
		{EVornAirstrikeNotice::Report, 0, 0, "ATAQUE AEREO: ninguem atingido"},
		{EVornAirstrikeNotice::Report, 1, 0, "ATAQUE AEREO: 1 atingido"},
		{EVornAirstrikeNotice::Report, 3, 2, "ATAQUE AEREO: 3 atingidos, 2 Comandantes"},
		{EVornAirstrikeNotice::Report, 2, 1, "ATAQUE AEREO: 2 atingidos, 1 Comandante"},
		{EVornAirstrikeNotice::Busy, 0, 0, "Ja ha um ataque aereo do seu time no ar"},
		{EVornAirstrikeNotice::Received, 1, 0, "Premio do Hangar: Radio de Apoio Aereo no inventario"},
		{EVornAirstrikeNotice::Received, 2, 0, "Radio de Apoio Aereo no inventario"},
	};
	for (const FCase& Case : Cases)
	{
		Player->ShowAirstrikeNotice(Case.Kind, Case.A, Case.B);
		EXPECT_EQ(Player->CenterMessageText, Case.Text);
	}
	Player->ShowAirstrikeNotice(static_cast<EVornAirstrikeNotice>(77), 1, 1);
	EXPECT_EQ(Player->CenterMessageText, "Radio de Apoio Aereo no inventario") << "an unknown kind changes nothing";

	// Cast refusals: dead and unlearned inventory slots say nothing.
	Player->ShowCastBlock(12, EVornCastBlock::NotLearned, 0.f);
	Player->ShowCastBlock(1, EVornCastBlock::Dead, 0.f);
	EXPECT_EQ(Player->CenterMessageText, "Radio de Apoio Aereo no inventario");
	// Counted before and after, as the checks above may already have recorded sounds.
	const int32 ErrorsBefore = UISounds(EVornUISound::Error);
	Player->ShowCastBlock(1, EVornCastBlock::Cooldown, 2.5f);
	Player->ShowCastBlock(1, EVornCastBlock::Cooldown, 2.5f);
	EXPECT_EQ(Player->CenterMessageText, VornEnumText::GetCastBlockText(EVornCastBlock::Cooldown, 2.5f));
	EXPECT_EQ(Player->CenterMessageIcon, 1);
	// Both calls come without time passing between them; the text is still shown, but the repeat
	// adds no second sound.
	EXPECT_EQ(UISounds(EVornUISound::Error), ErrorsBefore + 1) << "the same refusal at once sounds once";

	FVornDeathRecap Recap;
	float RecapAge = 0.f;
	// Before a recap has come there is none to give, and the call says so by returning false.
	EXPECT_FALSE(Player->GetDeathRecap(Recap, RecapAge));
	Recap.KillerName = "Bruno";
	Player->ClientDeathRecap(Recap);
	Advance(0.5);
	FVornDeathRecap Kept;
	ASSERT_TRUE(Player->GetDeathRecap(Kept, RecapAge));
	EXPECT_EQ(Kept.KillerName, "Bruno");
	// The age counts from the recap's arrival, not from when it is first asked for.
	EXPECT_FLOAT_EQ(RecapAge, 0.5f);

	Player->ClientShopMessage("vendeu Granada");
	EXPECT_EQ(Player->ShopMessage, "vendeu Granada");
	EXPECT_TRUE(Log.Contains("Loja: vendeu Granada"));
	// The sound follows the message: this sale gives the Buy sound, the refusal below the Error
	// sound.
	EXPECT_EQ(UISounds(EVornUISound::Buy), 1);
	const int32 Errors = UISounds(EVornUISound::Error);
	Player->ClientShopMessage("Ouro insuficiente");
	EXPECT_EQ(UISounds(EVornUISound::Error), Errors + 1);

	const int32 GoldSounds = UISounds(EVornUISound::Gold);
	Player->AddRewardPopup(FVector::ZeroVector, 300, EVornRewardKind::CommanderKill);
	Player->AddRewardPopup(FVector::ZeroVector, 40, EVornRewardKind::LastHit);
	// Two pop-ups but one more gold sound: the last hit makes it, the commander kill does not.
	EXPECT_EQ(UISounds(EVornUISound::Gold), GoldSounds + 1) << "commander kills have their own announcement";
}

// The selection the orders go to (kept here with the other local-controller state).
TEST_F(VornPlayerControllerFeedback, SelectionKeepsOwnDeadUnitsAndDropsDeadStrangers)
{
	AVornPlayerState* State = Player->GetVornPlayerState();
	AVornUnitBase* Commander = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector::ZeroVector, State);
	State->SetCommander(Commander);
	AVornUnitBase* Soldier = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 100, 0), State);

	Player->SelectUnits({Commander, Soldier, Soldier}, false);
	// The list had the commander once and the soldier twice, and leaves one soldier, so duplicates
	// are dropped too.
	EXPECT_EQ(Player->GetSelectedUnits(), TArray<AVornUnitBase*>{Soldier}) << "never the commander with units that take orders";
	EXPECT_TRUE(Player->IsSelectionOnlyCommander() == false);
	Player->SelectUnits({Target}, true);
	// True adds to the selection where false replaces it, so the enemy joins the soldier and both
	// are counted.
	ASSERT_EQ(Player->GetSelectedUnits().size(), 2u);
	EXPECT_EQ(Player->GetControllableSelection(), TArray<AVornUnitBase*>{Soldier}) << "an inspected enemy takes no orders";

	for (AVornUnitBase* Unit : {Soldier, Target})
	{
		FVornDamageInfo Kill;
		Kill.Amount = 1e6f;
		Kill.Type = EVornDamageType::Pure;
		Unit->ReceiveDamage(Kill);
	}
	// The selection is tidied as time advances, so the deaths show in it after this step.
	Advance(0.125);
	EXPECT_EQ(Player->GetSelectedUnits(), TArray<AVornUnitBase*>{Soldier}) << "the dead enemy leaves, the own dead soldier stays";
	// The dead soldier is still selected but cannot take orders, so an order given now goes to the
	// commander instead of nowhere.
	EXPECT_TRUE(Player->GetOrderUnits() == TArray<AVornUnitBase*>{Commander}) << "orders fall back to the live commander";

	AVornUnitBase* Kamikaze = SpawnUnit(EVornTeam::West, EVornUnitKind::Drone, FVector(0, -100, 0), State, {}, AVornKamikazeDrone::StaticClass());
	Player->SelectUnits({Kamikaze}, false);
	// He is alive, owned and selected, so it is his class alone that keeps him from taking orders.
	EXPECT_TRUE(Player->GetControllableSelection().empty()) << "a kamikaze drone flies its own run";

	Player->SelectCommander();
	EXPECT_TRUE(Player->IsSelectionOnlyCommander());
	Player->ClearSelection();
	EXPECT_TRUE(Player->GetSelectedUnits().empty());
}

// Who hears of a hit: the attacker's player when his side sees the target, the victim commander's player
// always, without the details of an attacker hidden from his side.
TEST_F(VornPlayerControllerFeedback, HitsReachThePlayersConcernedWithHiddenSourcesStripped)
{
	AVornPlayerController* Enemy = AddPlayer("Bia", EVornTeam::East);
	AVornPlayerState* Mine = Player->GetVornPlayerState();
	AVornUnitBase* MyCommander = SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(0, 0, 0), Mine);
	AVornUnitBase* MySoldier = SpawnUnit(EVornTeam::West, EVornUnitKind::SquadSoldier, FVector(0, 100, 0), Mine);
	AVornUnitBase* TheirCommander = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(300, 0, 0), Enemy->GetVornPlayerState());
	AVornUnitBase* Sniper = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(9000, 0, 0), Enemy->GetVornPlayerState());
	// Lets the sides' vision catch up with the spawned units; the reports below depend on who sees
	// whom.
	Advance(0.25);
	// Precision is set on each of these, so its absence later must come from the stripping. A slot
	// of -1 stands for a basic attack.
	auto Damage = [](AVornUnitBase* Source, float Amount, int32 Slot = -1) {
		FVornDamageInfo Info;
		Info.Source = Source;
		Info.Amount = Amount;
		Info.SourceSlot = Slot;
		Info.bPrecise = true;
		return Info;
	};
	// Empties the queue as it reads, so each step below sees just the events of its own reports.
	// No time may pass between a report and this call, or the flush would take them first.
	auto Take = [](AVornPlayerController* Controller) {
		TArray<FVornHitEvent> Events = Controller->PendingHitEvents;
		Controller->PendingHitEvents.clear();
		return Events;
	};

	// Amounts are rounded and clamped.
	AVornPlayerController::ReportDamageHit(TheirCommander, Damage(MyCommander, 0.4f), 0.4f, false);
	AVornPlayerController::ReportDamageHit(TheirCommander, Damage(MyCommander, 70000.f), 70000.f, false);
	TArray<FVornHitEvent> Mine1 = Take(Player), Theirs1 = Take(Enemy);
	ASSERT_EQ(Mine1.size(), 2u);
	// 0.4 would round to 0 but is raised to 1, so a hit that did damage still shows a number.
	// 70000 stops at 65535, the most a uint16 holds.
	EXPECT_EQ(Mine1[0].Amount, 1);
	EXPECT_EQ(Mine1[1].Amount, 65535);
	EXPECT_TRUE(Mine1[0].Flags & FVornHitEvent::FlagByCommander);
	ASSERT_EQ(Theirs1.size(), 2u) << "the victim commander's player hears of it too";
	EXPECT_TRUE(Theirs1[0].Flags & FVornHitEvent::FlagVictimCopy);
	EXPECT_EQ(Theirs1[0].SourceKind, static_cast<uint8>(EVornUnitKind::Commander)) << "a seen attacker keeps its details";

	// A soldier's basic attack is not shown to its player; its grenade is.
	AVornUnitBase* Creep = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(200, 100, 0));
	Advance(0.25);
	AVornPlayerController::ReportDamageHit(Creep, Damage(MySoldier, 10.f), 10.f, false);
	// Target, source and amount are the same in both reports; the slot decides, -1 being kept back
	// and 6 being sent. The creep belongs to no player, so no victim's copy is involved.
	EXPECT_TRUE(Take(Player).empty());
	AVornPlayerController::ReportDamageHit(Creep, Damage(MySoldier, 10.f, 6), 10.f, false);
	EXPECT_EQ(Take(Player).size(), 1u);

	// A sniper hidden in the fog: the hit reaches the victim without source, distance, slot or precision;
	// his miss does not reach him at all. The sniper's side sees the target through its other commander.
	AVornPlayerController::ReportDamageHit(MyCommander, Damage(Sniper, 50.f, 2), 50.f, false);
	AVornPlayerController::ReportMissHit(Sniper, MyCommander);
	const TArray<FVornHitEvent> Hidden = Take(Player);
	// One event, not two: the damage came through and the miss did not.
	ASSERT_EQ(Hidden.size(), 1u);
	EXPECT_EQ(Hidden[0].SourceKind, 0);
	EXPECT_EQ(Hidden[0].DistanceTens, 0);
	EXPECT_EQ(Hidden[0].Slot, -1);
	EXPECT_FALSE(Hidden[0].Flags & FVornHitEvent::FlagPrecise);
	const TArray<FVornHitEvent> Shooter = Take(Enemy);
	ASSERT_EQ(Shooter.size(), 2u);
	// The shooter gets both reports in order. The flags are compared whole, so the miss must carry
	// these two and no others.
	EXPECT_EQ(Shooter[1].Flags, FVornHitEvent::FlagMiss | FVornHitEvent::FlagByCommander);

	// Own-side damage to the commander reaches its player once, as the victim's copy.
	AVornPlayerController::ReportDamageHit(MyCommander, Damage(MySoldier, 5.f, 6), 5.f, false);
	const TArray<FVornHitEvent> Own = Take(Player);
	// The same player owns attacker and victim, and slot 6 would also be reported to the attacker.
	// One event must remain, or the damage would be shown twice.
	ASSERT_EQ(Own.size(), 1u);
	// The mask looks at these two flags together: the victim flag must be set and the commander
	// flag clear, whatever else the event carries.
	EXPECT_EQ(Own[0].Flags & (FVornHitEvent::FlagVictimCopy | FVornHitEvent::FlagByCommander), FVornHitEvent::FlagVictimCopy);
}
