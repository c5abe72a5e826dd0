// Cast telegraphs on the server: who stands in the announced area, how the reaction record closes into
// the nine counters, and what the game mode sums per ability.
#include "Korvandrel/VornTestWorld.h"

#include "Korvandrel/Abilities/VornAttributeSet.h"
#include "Korvandrel/Abilities/VornGameplayAbility.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"

// A telegraphed blast of radius 300 around the aimed point.
class UGA_TelegraphTestBlast : public UVornGameplayAbility
{
	VORN_CLASS(UGA_TelegraphTestBlast, UVornGameplayAbility)

public:
	// Without this flag the ability would not ask for a telegraph; the shape below says what to
	// announce.
	UGA_TelegraphTestBlast() { bTelegraphCast = true; }
	FVornTelegraphShape GetTelegraphShape(const AVornUnitBase* /*Caster*/) const override
	{
		FVornTelegraphShape Shape;
		Shape.Shape = 1;
		Shape.Radius = 300.f;
		return Shape;
	}
};
VORN_IMPLEMENT_CLASS(UGA_TelegraphTestBlast)

class VornUnitTelegraph : public FVornTestWorld
{
protected:
	// The setup gives the caster a single ability, so slot 0 is the blast and higher slots are
	// empty, which the last test uses.
	AVornUnitBase* SpawnCaster()
	{
		return SpawnUnit(EVornTeam::West, EVornUnitKind::Commander, FVector(0, 0, 0), nullptr,
			[](AVornUnitBase& Unit) { Unit.Abilities = {UGA_TelegraphTestBlast::StaticClass()}; });
	}
	// The key is the class name without its leading U. The result can be null, so the first test
	// checks it before reading the totals.
	const FVornAbilityTelegraphRecord* Record() const { return GameMode->FindTelegraphRecord("GA_TelegraphTestBlast"); }
};

// At 0 s Centre and Rim are listed, at 0.5 s Latecomer appears, and at 1 s the record closes with
// the hits handed in by the test. Nobody walks here: a unit counts as escaped because it is on the
// start list and missing from the hits.
TEST_F(VornUnitTelegraph, CircleTimelineYieldsTheNineCounters)
{
	Settings()->bFogOfWarEnabled = false;
	AVornUnitBase* Caster = SpawnCaster();
	// Centre of the blast: 340 to walk out at 300 per second (1.13 s), a commander.
	AVornUnitBase* Centre = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(1000, 0, 0));
	// On the rim: 40 to walk out (0.13 s).
	AVornUnitBase* Rim = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(1000, 300, 0));
	SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(1000, 500, 0)); // outside
	SpawnUnit(EVornTeam::West, EVornUnitKind::LaneCreep, FVector(1000, -50, 0)); // an ally inside does not count

	Caster->BeginCastTelegraphAtPoint(0, FVector(1000, 0, 0), 1.f);
	ASSERT_TRUE(Caster->TelegraphReaction.bOpen);
	// Rim stands exactly 300 from the centre, so the edge belongs to the area.
	EXPECT_EQ(Caster->TelegraphStartList.size(), 2u);
	FVornTelegraph Shown;
	float Progress = -1.f;
	ASSERT_TRUE(Caster->GetActiveTelegraph(Shown, Progress)) << "the announcement reaches this machine too";
	EXPECT_EQ(Shown.Shape, 1);
	EXPECT_FLOAT_EQ(Shown.Radius, 300.f);
	// From the caster at the origin to the aimed point, which lies straight along X.
	EXPECT_NEAR(Shown.Direction.X, 1.0, 1e-3);

	Advance(0.5);
	AVornUnitBase* Latecomer = SpawnUnit(EVornTeam::East, EVornUnitKind::LaneCreep, FVector(1000, -100, 0));
	Advance(0.5);
	// Latecomer is hit without being on the start list, which makes it entered; Rim is on the list
	// without being hit, which makes it escaped.
	Caster->FinishTelegraphReaction({Centre, Latecomer});

	const FVornAbilityTelegraphRecord* Totals = Record();
	ASSERT_NE(Totals, nullptr);
	EXPECT_EQ(Totals->Count, 1);
	const FVornTelegraphStats& S = Totals->Totals;
	EXPECT_EQ(S.InAreaAtStart, 2);
	EXPECT_EQ(S.CommandersAtStart, 1);
	EXPECT_EQ(S.Hits, 2);
	EXPECT_EQ(S.HitCommanders, 1);
	EXPECT_EQ(S.Escaped, 1);
	EXPECT_EQ(S.EscapedCommanders, 0);
	EXPECT_EQ(S.Entered, 1) << "walking in after the announcement is not a hit of the start list";
	// One second less the 0.25 s reaction leaves 0.75 s. Rim needs 0.13 s and makes it; Centre
	// needs 1.13 s and does not.
	EXPECT_EQ(S.CouldEscape, 1) << "only the rim unit could leave within 1 s less the reaction time";
	EXPECT_EQ(S.CommandersCouldEscape, 0);
	// Escape times are kept for commanders only, so Rim's is missing here although it shows up in
	// the log line as the shortest way out.
	ASSERT_EQ(S.CommanderEscapeSeconds.size(), 1u);
	EXPECT_NEAR(S.CommanderEscapeSeconds[0], 340.f / 300.f, 1e-3);

	const FString Line = Log.Find("Reacao: " + Caster->GetName());
	EXPECT_NE(Line.find("GA_TelegraphTestBlast preparo 1.00 s: 2 na area no inicio (1 Comandante(s)), 2 atingido(s), 1 escaparam "
						"(0 Comandante(s)), 1 entraram; dava para sair a tempo (reacao 0.25 s): 1 de 2; saida mais curta 0.13 s ("
						+ Rim->GetName() + ")"),
		FString::npos)
		<< Line;
	EXPECT_EQ(Caster->TelegraphResultHits, 2);
	// Closing empties the start list but keeps the number of hits on the caster.
	EXPECT_TRUE(Caster->TelegraphStartList.empty());

	// A second close of the same record does nothing.
	Caster->FinishTelegraphReaction({Centre});
	EXPECT_EQ(Record()->Count, 1);
}

TEST_F(VornUnitTelegraph, EmptyAreaUnitTargetsCancelsAndTransfers)
{
	AVornUnitBase* Caster = SpawnCaster();
	Caster->BeginCastTelegraphAtPoint(0, FVector(2000, 0, 0), 0.8f);
	// Nobody was in the area and nobody was hit, yet the cast still counts: it is the first of the
	// two expected below.
	Caster->FinishTelegraphReaction({});
	EXPECT_TRUE(Log.Contains("preparo 0.80 s: 0 na area no inicio (0 Comandante(s))"));
	EXPECT_TRUE(Log.Contains("saida mais curta -"));

	// A unit-targeted telegraph starts with its target, which can never walk out of it.
	AVornUnitBase* Target = SpawnUnit(EVornTeam::East, EVornUnitKind::Commander, FVector(500, 0, 0));
	Caster->BeginCastTelegraphOnUnit(0, Target, 5.f);
	ASSERT_EQ(Caster->TelegraphStartList.size(), 1u);
	// 999 s stands for no way out. It is longer than the 5 s of preparation, so the target is not
	// counted as able to escape.
	EXPECT_FLOAT_EQ(Caster->TelegraphStartList[0].EscapeSeconds, 999.f);
	Caster->FinishTelegraphReaction({});
	EXPECT_EQ(Record()->Count, 2);
	EXPECT_EQ(Record()->Totals.CouldEscape, 0);
	// Escaped only means listed and not hit, so the target counts here although it could not have
	// walked out.
	EXPECT_EQ(Record()->Totals.Escaped, 1);

	// A cancel counts and clears the announcement.
	Caster->BeginCastTelegraphOnUnit(0, Target, 5.f);
	Caster->CancelTelegraphReaction();
	EXPECT_EQ(Record()->CancelCount, 1);
	EXPECT_TRUE(Log.Contains("GA_TelegraphTestBlast cancelada no preparo (1 na area)"));
	// The start time is put far into the past, so no announcement looks current. The last test
	// expects the same value when none was made.
	EXPECT_LT(Caster->TelegraphStartTime, -100.f);
	// The record is already closed, so the second cancel must not count again.
	Caster->CancelTelegraphReaction();
	EXPECT_EQ(Record()->CancelCount, 1);

	// A carried record measures the time it really took to land.
	AVornUnitBase* Carrier = SpawnUnit(EVornTeam::West, EVornUnitKind::Drone, FVector(100, 0, 0));
	Caster->BeginCastTelegraphOnUnit(0, Target, 5.f);
	// The open record moves to the carrier and leaves the caster with none, so the same cast
	// cannot be closed twice.
	Caster->TransferTelegraphReaction(Carrier, Target);
	EXPECT_FALSE(Caster->TelegraphReaction.bOpen);
	EXPECT_TRUE(Caster->TelegraphStartList.empty());
	ASSERT_TRUE(Carrier->TelegraphReaction.bOpen);
	Advance(0.5);
	Carrier->FinishTelegraphReaction({Target});
	// The log gives the 0.50 s that passed, not the 5 s announced at the start.
	EXPECT_TRUE(Log.Contains("Reacao: " + Carrier->GetName() + " GA_TelegraphTestBlast preparo 0.50 s: 1 na area"));
	// The empty area, the unhit target and the carried record make three; the cancelled cast has
	// its own counter.
	EXPECT_EQ(Record()->Count, 3);
}

TEST_F(VornUnitTelegraph, NothingIsAnnouncedWhenSwitchedOffOrWithoutAnAbility)
{
	AVornUnitBase* Caster = SpawnCaster();
	// Slot 3 holds no ability, and the next call has a valid slot but no preparation time. Either
	// is enough to announce nothing.
	Caster->BeginCastTelegraphAtPoint(3, FVector(500, 0, 0), 1.f);
	Caster->BeginCastTelegraphAtPoint(0, FVector(500, 0, 0), 0.f);
	EXPECT_FALSE(Caster->TelegraphReaction.bOpen);
	// The call below would be valid otherwise, so only this switch can hold it back.
	Settings()->bTelegraphs = false;
	Caster->BeginCastTelegraphAtPoint(0, FVector(500, 0, 0), 1.f);
	EXPECT_FALSE(Caster->TelegraphReaction.bOpen);
	EXPECT_LT(Caster->TelegraphStartTime, -100.f);
}
