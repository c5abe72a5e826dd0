// Movement travels as a delta from what the same channel carried last. These cases break the basis on
// purpose: a delta with nothing to apply it to, a channel closed and reopened, and a copy whose role
// stops and starts the movement stream.
#include "NetTestTypes.h"

#include "Engine/Core/Log.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Net/NetArchive.h"
#include "Engine/Net/NetConnection.h"
#include "Engine/Net/NetProtocol.h"
#include "Engine/Net/RepLayout.h"

#include <gtest/gtest.h>

#include <mutex>

namespace
{
	// Records the LogNet lines written while it is installed.
	class FNetLogRecorder : public FLogSink
	{
	public:
		FNetLogRecorder() { FLog::AddSink(this); }
		~FNetLogRecorder() override { FLog::RemoveSink(this); }

		void Receive(const FLogCategory& Category, ELogVerbosity, const FString& Message) override
		{
			if (&Category != &LogNet) return;
			std::lock_guard<std::mutex> Lock(Mutex);
			Lines.push_back(Message);
		}
		int32 Count(const FString& Text) const
		{
			std::lock_guard<std::mutex> Lock(Mutex);
			int32 N = 0;
			for (const FString& Line : Lines) N += Line.find(Text) != FString::npos ? 1 : 0;
			return N;
		}

	private:
		mutable std::mutex Mutex;
		TArray<FString> Lines;
	};

	class NetMovementDelta : public testing::Test
	{
	protected:
		NetMovementDelta() : Session(MakeSettings()) {}

		static FVornNetSessionSettings MakeSettings()
		{
			FVornNetSessionSettings Settings;
			Settings.NumClients = 2;
			Settings.RelevantTimeout = 0.f;
			return Settings;
		}

		ANetTestActor* Copy(int32 Client, const AActor* ServerActor) { return Session.FindClientActor<ANetTestActor>(Client, ServerActor); }

		bool WaitForCopies(const AActor* ServerActor)
		{
			return Session.TickUntil([&] { return Copy(0, ServerActor) && Copy(1, ServerActor); }, 2.f);
		}

		// Both copies stand (within the wire's precision) where the server's actor is.
		bool CopiesAt(const AActor* ServerActor, const FVector& Where, double Tolerance = 0.2)
		{
			for (int32 Client = 0; Client < 2; ++Client)
			{
				const ANetTestActor* Found = Copy(Client, ServerActor);
				if (!Found || FVector::Dist(Found->GetActorLocation(), Where) > Tolerance) return false;
			}
			return true;
		}

		FVornNetSession Session;
	};
}

TEST_F(NetMovementDelta, DeltaWithoutEarlierMovementIsRefusedAndLeavesTheCopyAlone)
{
	ASSERT_TRUE(Session.IsReady());
	// Movement is off: the copy exists but has never been sent a movement to build on.
	ANetTestActor* Actor = Session.SpawnServerActor<ANetTestActor>(FVector(40, 50, 0));
	ASSERT_TRUE(WaitForCopies(Actor));
	Session.Tick(0.1f);
	ANetTestActor* Client = Copy(0, Actor);
	const FRepMovement MovementBefore = Client->GetReplicatedMovement();

	UNetDriver* ClientDriver = Session.GetClientDriver(0);
	const FRepLayout* Layout = FRepLayout::Get(Client);
	ASSERT_TRUE(Layout);
	const int32 HealthIndex = Layout->FindIndex(FName("Health"));
	const int32 MovementIndex = Layout->GetMovementIndex();
	ASSERT_NE(HealthIndex, INDEX_NONE);
	ASSERT_NE(MovementIndex, INDEX_NONE);

	// An update with a good field first and then the movement, written as the server writes them; as a
	// delta from where the actor stands, or whole.
	auto MakeUpdate = [&](UNetDriver* Driver, const AActor* Target, bool bAsDelta) {
		FRepMovement Basis;
		Basis.Location = FVector(40, 50, 0);
		FRepMovement Moved = Basis;
		Moved.Location = FVector(900, -300, 20);
		const FRepMovementQuantized BasisQ = Basis.Quantize();
		TArray<uint8> MovementBytes;
		FNetWriter MovementWriter(MovementBytes, Driver);
		FRepMovement::WriteQuantized(MovementWriter, Moved.Quantize(), bAsDelta ? &BasisQ : nullptr);
		TArray<uint8> HealthBytes;
		FNetWriter HealthWriter(HealthBytes, Driver);
		int32 Health = 5;
		HealthWriter << Health;

		TArray<uint8> Packet;
		FNetWriter Writer(Packet, Driver);
		uint8 Type = static_cast<uint8>(VornNetProtocol::EMessage::ActorUpdate);
		Writer << Type;
		VornNetWire::WriteGUID(Writer, Driver->GetGUIDForObject(Target));
		VornNetWire::WritePacked(Writer, 2u << 2); // two fields, same role, no subobjects
		VornNetWire::WritePacked(Writer, static_cast<uint32>(HealthIndex));
		VornNetWire::WritePacked(Writer, static_cast<uint32>(HealthBytes.size()));
		Writer.Serialize(HealthBytes.data(), static_cast<int64>(HealthBytes.size()));
		VornNetWire::WritePacked(Writer, static_cast<uint32>(MovementIndex));
		VornNetWire::WritePacked(Writer, static_cast<uint32>(MovementBytes.size()));
		Writer.Serialize(MovementBytes.data(), static_cast<int64>(MovementBytes.size()));
		return Packet;
	};

	FNetLogRecorder Log;
	Session.GetClientTransport(0)->InjectReceived(ClientDriver->GetServerConnection()->GetPeerId(), MakeUpdate(ClientDriver, Client, true));
	// The same message with the movement whole reads, which shows the refusal is the missing basis.
	UNetDriver* ControlDriver = Session.GetClientDriver(1);
	ANetTestActor* Control = Copy(1, Actor);
	Session.GetClientTransport(1)->InjectReceived(ControlDriver->GetServerConnection()->GetPeerId(), MakeUpdate(ControlDriver, Control, false));
	Session.Tick(0.1f);
	EXPECT_EQ(Control->Health, 5);
	EXPECT_EQ(Control->GetReplicatedMovement().Location, FVector(900, -300, 20));

	// The whole message is refused: neither the field before it nor the movement is applied.
	EXPECT_EQ(Log.Count("dropped (a message did not read)"), 1);
	ASSERT_EQ(Copy(0, Actor), Client);
	EXPECT_EQ(Client->Health, 100);
	EXPECT_EQ(Client->GetReplicatedMovement(), MovementBefore);
	EXPECT_EQ(Client->GetActorLocation(), FVector(40, 50, 0));
	EXPECT_EQ(ClientDriver->GetServerConnection()->GetState(), ENetConnectionState::InGame);

	// The stream goes on: the first real movement comes whole and later ones build on it.
	Actor->Health = 77;
	Actor->SetReplicateMovement(true);
	Actor->SetActorLocation(FVector(120, 50, 0));
	Session.Tick(1.f);
	EXPECT_EQ(Client->Health, 77);
	EXPECT_TRUE(CopiesAt(Actor, FVector(120, 50, 0)));
	Actor->SetActorLocation(FVector(130, 45, 5));
	Session.Tick(1.f);
	EXPECT_TRUE(CopiesAt(Actor, FVector(130, 45, 5)));
	EXPECT_EQ(Log.Count("did not read"), 1);
}

TEST_F(NetMovementDelta, CopyReopenedAfterRelevancyLapseStandsWhereTheServerSays)
{
	ASSERT_TRUE(Session.IsReady());
	struct FCase
	{
		const char* Name;
		FVector Back; // where the actor comes back into view
	};
	const FCase Cases[] = {
		{"back somewhere else", FVector(300, -80, 10)},
		{"back where it left", FVector(100, 0, 0)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		ANetTestActor* Actor = Session.SpawnServerActor<ANetTestActor>(FVector(10, 0, 0));
		Actor->SetReplicateMovement(true);
		ASSERT_TRUE(WaitForCopies(Actor));
		Actor->SetActorLocation(FVector(100, 0, 0));
		Session.Tick(1.f);
		ASSERT_TRUE(CopiesAt(Actor, FVector(100, 0, 0)));
		TWeakObjectPtr<ANetTestActor> OldCopy = Copy(0, Actor);

		// Far out of every viewer's range: the channels close and the copies go.
		Actor->SetActorLocation(FVector(100000, 0, 0));
		ASSERT_TRUE(Session.TickUntil([&] { return !Copy(0, Actor) && !Copy(1, Actor); }, 2.f));
		EXPECT_FALSE(OldCopy.IsValid());

		Actor->SetActorLocation(Case.Back);
		ASSERT_TRUE(WaitForCopies(Actor));
		// The new copy starts where the server's actor is, not where the old channel left off.
		EXPECT_TRUE(CopiesAt(Actor, Case.Back));
		Session.Tick(0.5f);
		EXPECT_TRUE(CopiesAt(Actor, Case.Back));
		EXPECT_EQ(Copy(1, Actor)->GetReplicatedMovement().Location, Case.Back);

		// Later deltas build on the reopened channel's first movement.
		Actor->SetActorLocation(Case.Back + FVector(25, 25, 0));
		Session.Tick(1.f);
		EXPECT_TRUE(CopiesAt(Actor, Case.Back + FVector(25, 25, 0)));
		Actor->Destroy();
		Session.Tick(0.1f);
	}
}

TEST_F(NetMovementDelta, MovementStaysRightAcrossOwnerChangesThatSwitchTheRole)
{
	ASSERT_TRUE(Session.IsReady());
	ANetTestActor* Actor = Session.SpawnServerActor<ANetTestActor>(FVector(10, 0, 0));
	Actor->SetReplicateMovement(true);
	Actor->SetRemoteRole(ROLE_AutonomousProxy);
	ASSERT_TRUE(WaitForCopies(Actor));
	ANetTestActor* Owned = Copy(0, Actor);
	ANetTestActor* Other = Copy(1, Actor);
	EXPECT_EQ(Owned->GetLocalRole(), ROLE_SimulatedProxy);
	Actor->SetActorLocation(FVector(50, 0, 0));
	Session.Tick(1.f);
	ASSERT_TRUE(CopiesAt(Actor, FVector(50, 0, 0)));

	struct FCase
	{
		const char* Name;
		FVector WhileOwned;     // where the server's actor goes while client 0 drives it
		FVector OwnerPredicted; // where client 0 put its own copy meanwhile
	};
	const FCase Cases[] = {
		{"server moves it while owned", FVector(400, 30, 0), FVector(380, 20, 0)},
		{"server keeps it still while owned", FVector(400, 90, 0), FVector(-200, 90, 0)},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Actor->SetOwner(Session.GetServerController(0));
		ASSERT_TRUE(Session.TickUntil([&] { return Owned->GetLocalRole() == ROLE_AutonomousProxy; }, 2.f));
		EXPECT_EQ(Other->GetLocalRole(), ROLE_SimulatedProxy);

		Actor->SetActorLocation(Case.WhileOwned);
		Owned->SetActorLocation(Case.OwnerPredicted);
		Session.Tick(1.f);
		// The owner's copy is its own to move; the other client still follows the server.
		EXPECT_LT(FVector::Dist(Other->GetActorLocation(), Case.WhileOwned), 0.2);
		EXPECT_EQ(Owned->GetActorLocation(), Case.OwnerPredicted);

		Actor->SetOwner(nullptr);
		ASSERT_TRUE(Session.TickUntil([&] { return Owned->GetLocalRole() == ROLE_SimulatedProxy; }, 2.f));
		Session.Tick(1.f);
		// Simulated again, the copy goes back to where the server has the actor.
		EXPECT_TRUE(CopiesAt(Actor, Case.WhileOwned));

		// And the next delta lands on the same basis on both ends.
		Actor->SetActorLocation(Case.WhileOwned + FVector(0, 60, 0));
		Session.Tick(1.f);
		EXPECT_TRUE(CopiesAt(Actor, Case.WhileOwned + FVector(0, 60, 0)));
		EXPECT_EQ(Owned->GetReplicatedMovement().Location, Case.WhileOwned + FVector(0, 60, 0));
	}
}
