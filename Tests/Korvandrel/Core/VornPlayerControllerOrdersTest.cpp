// The player's orders over the loopback network: a client's order call travels as a real packet and
// reaches exactly the units it may command, and every abusive call a client could craft (foreign or dead
// units, non-finite points, huge lists, bad indexes, floods) is refused with the server left as it was.
#include <gtest/gtest.h>

#include "Common/VornNetSession.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/Console.h"
#include "Korvandrel/Core/VornGameMode.h"
#include "Korvandrel/Core/VornPlayerController.h"
#include "Korvandrel/Core/VornPlayerState.h"
#include "Korvandrel/Korvandrel.h"
#include "Korvandrel/Map/VornTrenchSegment.h"
#include "Korvandrel/Orders/VornOrderComponent.h"
#include "Korvandrel/Units/VornCourierDrone.h"
#include "Korvandrel/Units/VornUnitBase.h"
#include "Korvandrel/VornGameSettings.h"
#include "Korvandrel/VornTestWorld.h"

#include <cmath>
#include <memory>
#include <limits>

namespace
{
	// These are client indexes in the session, not teams; SetUp puts each client in the team of
	// the same name.
	constexpr int32 West = 0;
	constexpr int32 East = 1;
	// Spawned units are told to hold at this point. It differs from MovePoint, so a unit that took
	// a test's order can be told from one that kept its own.
	const FVector HoldPoint(100.0, 0.0, 0.0);
	const FVector MovePoint(900.0, 300.0, 0.0);

	FVornNetSessionSettings MatchSession()
	{
		FVornNetSessionSettings Settings;
		Settings.GameModeClass = AVornGameMode::StaticClass();
		Settings.NumClients = 2;
		VornTest::WithoutPlayerUnits(Settings);
		return Settings;
	}

	// TargetLocationEnd keeps its default here; tests that need a dig line or a bad end point set
	// it on the returned order.
	FVornOrder MakeOrder(EVornOrderType Type, const FVector& Location, AActor* Target = nullptr, int32 AbilityIndex = -1)
	{
		FVornOrder Order;
		Order.Type = Type;
		Order.TargetLocation = Location;
		Order.TargetActor = Target;
		Order.AbilityIndex = AbilityIndex;
		return Order;
	}
}

// A server and two clients run in one session. Tests call the client controllers and then check
// the server's objects, or the other way round, and nothing crosses until the session ticks. Every
// check of a result therefore comes after Tick or TickUntil.
class VornPlayerControllerOrders : public testing::Test
{
protected:
	// The session each test plays in: bare worlds unless a fixture names a map.
	virtual FVornNetSessionSettings SessionSettings() const { return MatchSession(); }

	void SetUp() override
	{
		// The level is raised so that detailed lines reach the sink as well, since some tests
		// count log lines. The old level is kept because the log category outlives the test.
		SavedVerbosity = LogVorn.GetVerbosity();
		LogVorn.SetVerbosity(ELogVerbosity::VeryVerbose);
		FLog::AddSink(&Log);
		// The settings come from a virtual call made here and not in a constructor, so a derived
		// fixture's map is used.
		Session = std::make_unique<FVornNetSession>(SessionSettings());
		ASSERT_TRUE(Session->IsReady());
		JoinTeam(West, EVornTeam::West);
		JoinTeam(East, EVornTeam::East);
	}

	void TearDown() override
	{
		// The session goes first, while the sink is still registered and alive to take what the
		// shutdown logs.
		Session.reset();
		FLog::RemoveSink(&Log);
		LogVorn.SetVerbosity(SavedVerbosity);
		UVornGameSettings::StaticClass()->ResetDefaultObject();
	}

	// The team is set on the server and then awaited on the client. The player state itself may
	// not have arrived yet, hence the null check before its team is read.
	void JoinTeam(int32 Client, EVornTeam Team)
	{
		ServerPlayer(Client)->SetTeam(Team);
		ASSERT_TRUE(Session->TickUntil(
			[&] {
				const AVornPlayerState* Mine = ClientController(Client)->GetVornPlayerState();
				return Mine && Mine->GetTeam() == Team;
			},
			2.f));
	}

	AVornPlayerController* ServerController(int32 Client) const { return Cast<AVornPlayerController>(Session->GetServerController(Client)); }
	AVornPlayerController* ClientController(int32 Client) const { return Cast<AVornPlayerController>(Session->GetClientController(Client)); }
	AVornPlayerState* ServerPlayer(int32 Client) const { return ServerController(Client)->GetVornPlayerState(); }

	// A unit of the client's player, known on both clients, holding its spot.
	AVornUnitBase* Spawn(int32 Owner, EVornUnitKind Kind, const FVector& Location, UClass* Class = AVornUnitBase::StaticClass())
	{
		// The unit takes its team from the owner's player state, so JoinTeam must have run for
		// that client.
		AVornPlayerState* Player = ServerPlayer(Owner);
		AVornUnitBase* Unit = AVornGameMode::SpawnUnit(Session->GetServerWorld(), Class, FTransform(Location), Player->GetTeam(), Player, 1);
		Unit->UnitKind = Kind;
		// Both clients must get a copy wherever the unit stands, because Send turns server units
		// into the client's copies.
		Unit->bAlwaysRelevant = true;
		// Enemies stand only a few hundred units apart in these tests; a unit attacking by itself
		// would disturb the order being checked.
		Unit->GetOrderComponent()->bAutoAttack = false;
		// Issued directly on the server, this is the baseline that Holds compares against later.
		Unit->GetOrderComponent()->IssueOrder(MakeOrder(EVornOrderType::HoldPosition, HoldPoint), false);
		EXPECT_TRUE(Session->TickUntil([&] { return OnClient(West, Unit) && OnClient(East, Unit); }, 2.f));
		return Unit;
	}

	// Gives null while the client has no copy yet, which is what the wait in Spawn relies on.
	AVornUnitBase* OnClient(int32 Client, const AVornUnitBase* Server) const { return Session->FindClientActor<AVornUnitBase>(Client, Server); }

	// The West client sends the call with its own copies of the units.
	void Send(const TArray<AVornUnitBase*>& ServerUnits, const FVornOrder& Order, bool bQueue = false)
	{
		TArray<AVornUnitBase*> Units;
		// Null entries are passed on as null instead of being dropped, so the list arrives with
		// the length the test chose.
		for (const AVornUnitBase* Unit : ServerUnits) Units.push_back(Unit ? OnClient(West, Unit) : nullptr);
		FVornOrder Sent = Order;
		// The target needs the same translation as the units: the client can only name its own
		// copy of an actor.
		if (AActor* Target = Cast<AActor>(Order.TargetActor.Get())) Sent.TargetActor = Session->FindClientActor<AActor>(West, Target);
		ClientController(West)->ServerIssueOrder(Units, Sent, bQueue);
	}

	// The empty queue matters as much as the type and point: an order added behind the hold would
	// leave the current one unchanged and go unnoticed.
	static bool Holds(const AVornUnitBase* Unit)
	{
		const FVornOrder Order = Unit->GetOrderComponent()->GetCurrentOrder();
		return Order.Type == EVornOrderType::HoldPosition && Order.TargetLocation == HoldPoint && Unit->GetOrderComponent()->GetOrderQueue().empty();
	}

	std::unique_ptr<FVornNetSession> Session;
	FVornTestLogSink Log;
	ELogVerbosity SavedVerbosity = ELogVerbosity::Log;
};

TEST_F(VornPlayerControllerOrders, ClientOrderTravelsAndReachesOnlyItsOwnUnits)
{
	AVornUnitBase* MineA = Spawn(West, EVornUnitKind::LaneCreep, FVector(0, 0, 0));
	AVornUnitBase* MineB = Spawn(West, EVornUnitKind::LaneCreep, FVector(0, 200, 0));
	AVornUnitBase* Theirs = Spawn(East, EVornUnitKind::LaneCreep, FVector(300, 0, 0));
	AVornUnitBase* Idle = Spawn(West, EVornUnitKind::LaneCreep, FVector(0, -200, 0));

	// The foreign unit stands between two own ones, so MineB shows that skipping it does not end
	// the walk through the list.
	Send({MineA, Theirs, MineB}, MakeOrder(EVornOrderType::Move, MovePoint));
	// Once MineA has changed, the whole call has been handled, so the checks that Theirs and Idle
	// kept their orders mean something.
	ASSERT_TRUE(Session->TickUntil([&] { return MineA->GetOrderComponent()->GetCurrentOrderType() == EVornOrderType::Move; }, 1.f));
	EXPECT_EQ(MineA->GetOrderComponent()->GetCurrentOrder().TargetLocation, MovePoint);
	EXPECT_EQ(MineB->GetOrderComponent()->GetCurrentOrderType(), EVornOrderType::Move) << "every own unit of the list";
	EXPECT_TRUE(Holds(Theirs)) << "another player's unit in the list is skipped";
	EXPECT_TRUE(Holds(Idle)) << "units outside the list keep their order";

	// An attack on a visible enemy stays an attack; a unit that cannot hurt walks to the target instead.
	MineB->Stats.AttackDamage = 0.f;
	// The order's own point (1, 2, 0) is far from the enemy at about (300, 0, 0), so the check of
	// Walk shows that the destination comes from the target and not from the order.
	Send({MineA, MineB}, MakeOrder(EVornOrderType::Attack, FVector(1, 2, 0), Theirs));
	ASSERT_TRUE(Session->TickUntil([&] { return MineA->GetOrderComponent()->GetCurrentOrderType() == EVornOrderType::Attack; }, 1.f));
	EXPECT_EQ(MineA->GetOrderComponent()->GetCurrentTarget(), Theirs);
	const FVornOrder Walk = MineB->GetOrderComponent()->GetCurrentOrder();
	EXPECT_EQ(Walk.Type, EVornOrderType::MoveNoAttack);
	EXPECT_EQ(Walk.TargetLocation, Theirs->GetActorLocation());
	EXPECT_EQ(Walk.TargetActor.Get(), nullptr);
}

TEST_F(VornPlayerControllerOrders, AbusiveCallsLeaveTheServerAsItWas)
{
	AVornUnitBase* Mine = Spawn(West, EVornUnitKind::LaneCreep, FVector(0, 0, 0));
	AVornUnitBase* Theirs = Spawn(East, EVornUnitKind::LaneCreep, FVector(300, 0, 0));
	AVornCourierDrone* TheirCourier =
		Cast<AVornCourierDrone>(Spawn(East, EVornUnitKind::Drone, FVector(300, -300, 0), AVornCourierDrone::StaticClass()));
	ASSERT_NE(TheirCourier, nullptr);
	// A courier taken over by an order changes its state, so the state before the calls is kept
	// for comparison.
	const EVornCourierState CourierState = TheirCourier->GetCourierState();
	// Soldiers' corpses stay in the world.
	AVornUnitBase* MyDead = Spawn(West, EVornUnitKind::SquadSoldier, FVector(0, 300, 0));
	AVornUnitBase* DeadEnemy = Spawn(East, EVornUnitKind::SquadSoldier, FVector(300, 300, 0));
	for (AVornUnitBase* Unit : {MyDead, DeadEnemy})
	{
		FVornDamageInfo Kill;
		// Far more damage than a soldier should survive, as both units must be dead before the
		// cases run.
		Kill.Amount = 1e6f;
		Kill.Type = EVornDamageType::Pure;
		Unit->ReceiveDamage(Kill);
	}
	Session->Tick(0.2f);
	const double NaN = std::numeric_limits<double>::quiet_NaN();
	const double Inf = std::numeric_limits<double>::infinity();

	struct FCase
	{
		const char* Name;
		TArray<AVornUnitBase*> Units;
		FVornOrder Order;
	};
	FVornOrder InfEnd = MakeOrder(EVornOrderType::Move, MovePoint);
	InfEnd.TargetLocationEnd = FVector(0, -Inf, 0);
	FVornOrder BadType = MakeOrder(EVornOrderType::Move, MovePoint);
	BadType.Type = static_cast<EVornOrderType>(250);
	// One real unit and 32 nulls. The length of the list has to count, not the number of usable
	// units: with the nulls dropped first, this would look like a valid order for Mine.
	TArray<AVornUnitBase*> ThirtyThree(33, nullptr);
	ThirtyThree[0] = Mine;
	TArray<AVornUnitBase*> Huge(20000, Mine);
	// Units and targets are server pointers here; Send swaps in the client's copies when the case
	// runs.
	const FCase Cases[] = {
		{"foreign unit", {Theirs}, MakeOrder(EVornOrderType::Move, MovePoint)},
		{"foreign courier", {TheirCourier}, MakeOrder(EVornOrderType::Move, MovePoint)},
		{"dead own unit", {MyDead}, MakeOrder(EVornOrderType::Move, MovePoint)},
		{"NaN point", {Mine}, MakeOrder(EVornOrderType::Move, FVector(NaN, 0, 0))},
		{"infinite end point", {Mine}, InfEnd},
		{"33 units", ThirtyThree, MakeOrder(EVornOrderType::Move, MovePoint)},
		{"huge unit list", Huge, MakeOrder(EVornOrderType::Move, MovePoint)},
		{"attack on a dead unit", {Mine}, MakeOrder(EVornOrderType::Attack, MovePoint, DeadEnemy)},
		{"attack on nothing", {Mine}, MakeOrder(EVornOrderType::Attack, MovePoint)},
		{"ability index too large", {Mine}, MakeOrder(EVornOrderType::CastAbility, MovePoint, nullptr, 999)},
		{"negative ability index", {Mine}, MakeOrder(EVornOrderType::CastAbility, MovePoint, nullptr, -7)},
		{"order type outside the list", {Mine}, BadType},
		{"no order", {Mine}, MakeOrder(EVornOrderType::None, MovePoint)},
	};
	// A refused call changes nothing, so the cases can share the same units without being set up
	// again. An order that slipped through would also fail the cases after it.
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Send(Case.Units, Case.Order);
		Session->Tick(0.1f);
		EXPECT_TRUE(Holds(Mine));
		EXPECT_TRUE(Holds(Theirs));
		// The dead unit is only required not to take the move, since its hold order need not
		// survive its death.
		EXPECT_NE(MyDead->GetOrderComponent()->GetCurrentOrderType(), EVornOrderType::Move);
		EXPECT_EQ(TheirCourier->GetCourierState(), CourierState) << "another player's courier is never taken over";
		// One window per case, so the rate limit plays no part here.
		Session->Tick(1.f);
	}

	// The server is still listening: a sound call goes through, and the player's own courier obeys him now.
	AVornCourierDrone* MyCourier = Cast<AVornCourierDrone>(Spawn(West, EVornUnitKind::Drone, FVector(0, -300, 0), AVornCourierDrone::StaticClass()));
	// The same kind of order that was refused above for foreign and dead units, now for living
	// units of the sender.
	Send({Mine, MyCourier}, MakeOrder(EVornOrderType::Move, MovePoint));
	EXPECT_TRUE(Session->TickUntil([&] { return Mine->GetOrderComponent()->GetCurrentOrderType() == EVornOrderType::Move; }, 1.f));
	EXPECT_EQ(MyCourier->GetCourierState(), EVornCourierState::Manual);
}

TEST_F(VornPlayerControllerOrders, FloodOfOrdersStopsAtThirtyPerSecond)
{
	AVornUnitBase* Mine = Spawn(West, EVornUnitKind::LaneCreep, FVector(0, 0, 0));
	// Thirty-one queued calls in one frame: the first thirty are queued, the rest dropped.
	for (int32 Index = 0; Index < 31; ++Index) Send({Mine}, MakeOrder(EVornOrderType::Move, FVector(1000.0 + Index, 0, 0)), true);
	Session->Tick(0.1f);
	// The queued moves wait behind the hold order, which stays current, so the queue length equals
	// the number of calls accepted.
	const TArray<FVornOrder>& Queue = Mine->GetOrderComponent()->GetOrderQueue();
	ASSERT_EQ(Queue.size(), 30u);
	// Points run from 1000 upwards, so the thirtieth call, with index 29, carries 1029. Finding it
	// last shows that the first thirty were kept and the call with 1030 was dropped.
	EXPECT_EQ(Queue.back().TargetLocation.X, 1029.0);

	// A thousand more within the same second change nothing and keep nothing.
	for (int32 Index = 0; Index < 1000; ++Index) Send({Mine}, MakeOrder(EVornOrderType::Move, FVector(5000, 0, 0)), true);
	// Only about 0.2 s have passed since the first call, so this is still the same window.
	Session->Tick(0.1f);
	EXPECT_EQ(Mine->GetOrderComponent()->GetOrderQueue().size(), 30u);

	// A new second opens a new window.
	Session->Tick(1.f);
	// Sent without queueing, so it replaces the hold order at once and the current order can be
	// checked.
	Send({Mine}, MakeOrder(EVornOrderType::Move, MovePoint), false);
	EXPECT_TRUE(Session->TickUntil([&] { return Mine->GetOrderComponent()->GetCurrentOrder().TargetLocation == MovePoint; }, 1.f));
}

TEST_F(VornPlayerControllerOrders, DigLineMustStartNearADiggerAndDigCallsAreLimited)
{
	AVornUnitBase* Commander = Spawn(West, EVornUnitKind::Commander, FVector(0, 0, 0));
	AVornUnitBase* Drone = Spawn(West, EVornUnitKind::Drone, FVector(5000, 0, 0));
	// The line starts 4000 from the commander but 1000 from the drone, so it could pass only if
	// the drone counted as a digger.
	FVornOrder Far = MakeOrder(EVornOrderType::Dig, FVector(4000, 0, 0));
	Far.TargetLocationEnd = FVector(4500, 0, 0);
	Send({Commander, Drone}, Far);
	Session->Tick(0.2f);
	// One line for the whole call, although two units were listed.
	EXPECT_EQ(Log.Count("longe de quem cava"), 1) << "a drone beside the line does not dig, the commander is too far";
	EXPECT_EQ(Log.Count("segmento(s) criado(s)"), 0);

	FVornOrder Near = MakeOrder(EVornOrderType::Dig, FVector(100, 0, 0));
	Near.TargetLocationEnd = FVector(350, 0, 0);
	// Clears the lines of the far attempt so that the count below covers the near calls alone.
	Log.Clear();
	for (int32 Index = 0; Index < 10; ++Index) Send({Commander}, Near);
	Session->Tick(0.2f);
	// One line is counted per accepted call, whatever its number of segments. The equality needs a
	// limit of at most ten, the number of calls sent.
	EXPECT_EQ(Log.Count("segmento(s) criado(s) para"), UVornGameSettings::Get()->MaxDigOrdersPerWindow)
		<< "dig calls have their own, tighter window";
}

TEST(VornPlayerControllerDigLine, SegmentsAlongTheDrag)
{
	struct FCase
	{
		FVector End;
		TArray<double> CentreX;
	};
	// Centres lie 200 apart, starting 100 from the start. A drag of 250 needs a second segment, at
	// 300, past its end; one of 900 stops at three; a drag of no length still gives one.
	const FCase Cases[] = {
		{FVector(200, 0, 0), {100}},
		{FVector(250, 0, 0), {100, 300}},
		{FVector(900, 0, 0), {100, 300, 500}},
		{FVector(0, 0, 0), {100}},
	};
	for (const FCase& Case : Cases)
	{
		FVector Direction;
		// The start is at height 30 and the end at 0, yet the direction must come out level, so
		// the height difference plays no part in it.
		const TArray<FVector> Centres = AVornPlayerController::GetDigSegmentCentres(FVector(0, 0, 30), Case.End, Direction);
		ASSERT_EQ(Centres.size(), Case.CentreX.size()) << Case.End.X;
		for (size_t Index = 0; Index < Centres.size(); ++Index)
		{
			EXPECT_DOUBLE_EQ(Centres[Index].X, Case.CentreX[Index]);
			EXPECT_DOUBLE_EQ(Centres[Index].Z, 30.0) << "the start's height";
		}
		// This covers the drag of no length too, which has no direction of its own and falls back
		// to the X axis.
		EXPECT_EQ(Direction, FVector(1, 0, 0));
	}
	FVector Direction;
	const TArray<FVector> Diagonal = AVornPlayerController::GetDigSegmentCentres(FVector::ZeroVector, FVector(0, -300, 0), Direction);
	ASSERT_EQ(Diagonal.size(), 2u);
	// A drag of 300 towards negative Y gives centres at -100 and -300, so the spacing follows the
	// drag and not a fixed axis.
	EXPECT_NEAR(Diagonal[1].Y, -300.0, 1e-9);
}

TEST_F(VornPlayerControllerOrders, SelectionAndRightClickOnTheClientOrderTheServersUnits)
{
	AVornUnitBase* Commander = Spawn(West, EVornUnitKind::Commander, FVector(0, 0, 0));
	// Set on the server; the client falls back to its commander when nothing is selected, so the
	// wait below must finish before the first order.
	ServerPlayer(West)->SetCommander(Commander);
	AVornUnitBase* Soldier = Spawn(West, EVornUnitKind::SquadSoldier, FVector(0, 200, 0));
	AVornUnitBase* Enemy = Spawn(East, EVornUnitKind::LaneCreep, FVector(400, 0, 0));
	AVornPlayerController* Client = ClientController(West);
	ASSERT_TRUE(Session->TickUntil([&] { return Client->GetCommander() == OnClient(West, Commander); }, 2.f));

	// Nothing selected: the order goes to the commander alone.
	EXPECT_TRUE(Client->IssueOrderToSelection(MakeOrder(EVornOrderType::Move, MovePoint), false));
	ASSERT_TRUE(Session->TickUntil([&] { return Commander->GetOrderComponent()->GetCurrentOrderType() == EVornOrderType::Move; }, 1.f));
	// The soldier belongs to the same player, but an empty selection must not mean all of his
	// units.
	EXPECT_TRUE(Holds(Soldier));

	// The soldier selected and a right click on the enemy: the soldier attacks it, the marker shows red.
	Client->SelectUnits({OnClient(West, Soldier)}, false);
	// The unit under the cursor decides the order; the zero ground point passed with it is not
	// where the soldier is sent.
	Client->HandleCommandClick(OnClient(West, Enemy), FVector::ZeroVector, nullptr, false, false);
	ASSERT_TRUE(Session->TickUntil([&] { return Soldier->GetOrderComponent()->GetCurrentOrderType() == EVornOrderType::Attack; }, 1.f));
	EXPECT_EQ(Soldier->GetOrderComponent()->GetCurrentTarget(), Enemy);
	FVector Marker;
	bool bAttack = false;
	// The return value is above zero while the marker shows and exactly zero afterwards; the
	// position and the attack flag come back through the arguments.
	EXPECT_GT(Client->GetClickMarker(Marker, bAttack), 0.f);
	EXPECT_TRUE(bAttack);
	EXPECT_GE(Client->ReselectCommanderTime, 0.f) << "the selection returns to the commander after an order to others";
	Session->Tick(0.5f);
	EXPECT_EQ(Client->GetClickMarker(Marker, bAttack), 0.f) << "the marker is gone after 0.45 s";

	// A click on the ground moves; an empty selection with no commander sends nothing.
	Client->HandleCommandClick(nullptr, FVector(50, 60, 0), nullptr, false, false);
	// The soldier is expected to obey without being selected again, so the return to the commander
	// must not have happened during the half second above.
	ASSERT_TRUE(Session->TickUntil([&] { return Soldier->GetOrderComponent()->GetCurrentOrderType() == EVornOrderType::Move; }, 1.f));
	EXPECT_EQ(Soldier->GetOrderComponent()->GetCurrentOrder().TargetLocation, FVector(50, 60, 0));
}

TEST(VornPlayerControllerOrderNames, ConsoleOrderNames)
{
	// Letter case is ignored, as the spellings below show.
	EXPECT_EQ(AVornPlayerController::ParseOrderType("move"), EVornOrderType::Move);
	EXPECT_EQ(AVornPlayerController::ParseOrderType("MOVENOATTACK"), EVornOrderType::MoveNoAttack);
	EXPECT_EQ(AVornPlayerController::ParseOrderType("AttackMove"), EVornOrderType::AttackMove);
	EXPECT_EQ(AVornPlayerController::ParseOrderType("stop"), EVornOrderType::Stop);
	EXPECT_EQ(AVornPlayerController::ParseOrderType("Hold"), EVornOrderType::HoldPosition);
	// The console word is "Hold", not the enum's name, and an unknown word gives None. Dig gives
	// None as well, so it cannot be ordered by name.
	EXPECT_EQ(AVornPlayerController::ParseOrderType("HoldPosition"), EVornOrderType::None);
	EXPECT_EQ(AVornPlayerController::ParseOrderType("Dig"), EVornOrderType::None);
}

TEST_F(VornPlayerControllerOrders, HitEventsReachTheAttackersClientInOneBatch)
{
	AVornUnitBase* Commander = Spawn(West, EVornUnitKind::Commander, FVector(0, 0, 0));
	AVornUnitBase* Creep = Spawn(East, EVornUnitKind::LaneCreep, FVector(300, 0, 0));
	// The session does not tick inside the loop, so all thirty hits gather on the server before
	// anything is sent.
	for (int32 Index = 0; Index < 30; ++Index)
	{
		FVornDamageInfo Info;
		Info.Source = Commander;
		Info.Amount = 10.f;
		Info.bCritical = true;
		// The hit is filed with the controller of the player who owns the source, here West's
		// commander, not with the owner of the unit that was hit.
		AVornPlayerController::ReportDamageHit(Creep, Info, 10.f, false);
	}
	// Six of the thirty were discarded while still on the server, so the batch never grows past
	// 24.
	EXPECT_EQ(ServerController(West)->PendingHitEvents.size(), 24u);
	AVornPlayerController* Client = ClientController(West);
	ASSERT_TRUE(Session->TickUntil([&] { return !Client->FloatingHits.empty(); }, 1.f));
	EXPECT_EQ(Client->FloatingHits.size(), 24u) << "the latest 24, in one batch";
	EXPECT_EQ(Client->FloatingHits[0].TargetRef.Get(), OnClient(West, Creep)) << "the target arrives as the client's own copy";
	EXPECT_TRUE(ClientController(East)->FloatingHits.empty()) << "a creep's owner hears nothing";
}

// On a map with a navigation mesh the ordered unit walks there, and its owner's client sees it arrive.
class VornPlayerControllerOrdersOnMap : public VornPlayerControllerOrders
{
protected:
	// The base SetUp asks for these settings, so naming the map is enough to run the same session
	// on it.
	FVornNetSessionSettings SessionSettings() const override
	{
		FVornNetSessionSettings Settings = MatchSession();
		Settings.MapName = "L_TestArena";
		return Settings;
	}
};

TEST_F(VornPlayerControllerOrdersOnMap, OrderedUnitWalksThereAndOthersStay)
{
	AVornUnitBase* Mine = Spawn(West, EVornUnitKind::LaneCreep, FVector(-1500, -1200, 100));
	AVornUnitBase* Theirs = Spawn(East, EVornUnitKind::LaneCreep, FVector(-1200, -1200, 100));
	const FVector Goal(-1500, 1200, 0);
	// Read after Spawn has waited for both clients, so movement before the order does not count.
	const FVector TheirStart = Theirs->GetActorLocation();
	Send({Mine, Theirs}, MakeOrder(EVornOrderType::Move, Goal));
	const auto Near = [&Goal](const AVornUnitBase* Unit) {
		const FVector At = Unit->GetActorLocation();
		// Height is left out because the unit spawns at 100 while the goal is at 0. Squares are
		// compared, so a unit 199 away on the plane is near and one at exactly 200 is not.
		return (At.X - Goal.X) * (At.X - Goal.X) + (At.Y - Goal.Y) * (At.Y - Goal.Y) < 200.0 * 200.0;
	};
	// The way is 2400 long and ends 200 short of the goal, so 15 s allow for an average speed down
	// to about 147 units per second.
	ASSERT_TRUE(Session->TickUntil([&] { return Near(Mine); }, 15.f)) << Mine->GetActorLocation().ToString();
	// The client's copy trails the server's, hence a further wait instead of an immediate check.
	EXPECT_TRUE(Session->TickUntil([&] { return Near(OnClient(West, Mine)); }, 2.f)) << "the owner's client sees it arrive";
	EXPECT_LT(FVector::Dist(Theirs->GetActorLocation(), TheirStart), 1.0) << "the other player's unit never moved";
}

TEST_F(VornPlayerControllerOrdersOnMap, DigLineLaysSegmentsAndQueuesThemForTheDigger)
{
	AVornUnitBase* Commander = Spawn(West, EVornUnitKind::Commander, FVector(-1500, -1500, 100));
	ServerPlayer(West)->SetCommander(Commander);
	FVornOrder Line = MakeOrder(EVornOrderType::Dig, FVector(-1400, -1500, 0));
	Line.TargetLocationEnd = FVector(-1150, -1500, 0);
	// The commander is listed three times; the queue length checked below shows that repeats do
	// not multiply the dig orders.
	Send({Commander, Commander, Commander}, Line);
	ASSERT_TRUE(Session->TickUntil([&] { return Commander->GetOrderComponent()->GetCurrentOrderType() == EVornOrderType::Dig; }, 1.f));
	EXPECT_TRUE(Log.Contains("Trincheira: 2 segmento(s) criado(s) para"));
	const FVornOrder First = Commander->GetOrderComponent()->GetCurrentOrder();
	// The dig order targets the segment actor laid for it, not just a point on the ground.
	ASSERT_NE(Cast<AVornTrenchSegment>(First.TargetActor.Get()), nullptr);
	EXPECT_NEAR(First.TargetLocation.X, -1300.0, 1.0) << "the first segment's centre, 100 along the line";
	const TArray<FVornOrder>& Queue = Commander->GetOrderComponent()->GetOrderQueue();
	ASSERT_EQ(Queue.size(), 1u) << "the second segment waits behind the first";
	// The drag is 250 long, so there are two segments, at 100 and 300 from the start: -1400 + 300
	// = -1100, which is 50 past the end of the drag.
	EXPECT_NEAR(Queue[0].TargetLocation.X, -1100.0, 1.0);
}

TEST_F(VornPlayerControllerOrders, RefusedCastIsExplainedToTheClient)
{
	AVornUnitBase* Mine = Spawn(West, EVornUnitKind::LaneCreep, FVector(0, 0, 0));
	float Value = 0.f;
	// The server's unit is asked directly for the reason and its value; the text built from them
	// is what the client should be shown.
	const EVornCastBlock Block = Mine->GetCastBlock(0, Value, 0.1f);
	ASSERT_NE(Block, EVornCastBlock::None) << "a creep has no ability in slot 0";
	Send({Mine}, MakeOrder(EVornOrderType::CastAbility, MovePoint, nullptr, 0));
	AVornPlayerController* Client = ClientController(West);
	// The call returns nothing to the sender, so the explanation is awaited as a message coming
	// back from the server.
	ASSERT_TRUE(Session->TickUntil([&] { return !Client->CenterMessageText.empty(); }, 1.f));
	EXPECT_EQ(Client->CenterMessageText, VornEnumText::GetCastBlockText(Block, Value));
	EXPECT_TRUE(Holds(Mine)) << "the refused unit keeps its order";
	EXPECT_TRUE(Log.Contains(": habilidade 0 recusada ("));
}
