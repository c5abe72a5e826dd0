// A client's move for the character it owns crosses the network to the server's movement component,
// which in the layer's own component applies nothing: the server alone moves characters.
#include "Common/VornNetSession.h"
#include "Engine/Framework/Character.h"
#include "Engine/Framework/CharacterMovementComponent.h"
#include "Engine/Framework/PlayerController.h"

#include <gtest/gtest.h>

// A movement that keeps every move handed to it.
class UNetTestRecordingMovement : public UCharacterMovementComponent
{
	VORN_CLASS(UNetTestRecordingMovement, UCharacterMovementComponent)

public:
	void ServerMove_HandleMoveData(const FCharacterNetworkMoveData& MoveData) override { Moves.push_back(MoveData); }
	TArray<FCharacterNetworkMoveData> Moves;
};
VORN_IMPLEMENT_CLASS(UNetTestRecordingMovement)

class ANetTestRecordingWalker : public ACharacter
{
	VORN_CLASS(ANetTestRecordingWalker, ACharacter)

public:
	ANetTestRecordingWalker() : ACharacter(UNetTestRecordingMovement::StaticClass()) {}
};
VORN_IMPLEMENT_CLASS(ANetTestRecordingWalker)

TEST(NetCharacterMove, AnOwnedCharactersMoveReachesTheServersMovementAndMovesNothing)
{
	FVornNetSession Session;
	ASSERT_TRUE(Session.IsReady());
	APlayerController* Owner = Session.GetServerController(0);
	ANetTestRecordingWalker* Recorder = Session.SpawnServerActor<ANetTestRecordingWalker>(FVector(0, 0, 100), Owner);
	ACharacter* Plain = Session.SpawnServerActor<ACharacter>(FVector(300, 0, 100), Owner);
	ASSERT_TRUE(Recorder && Plain);
	// Nothing under their feet: keep them where they are so that only a move could shift them.
	Recorder->GetCharacterMovement()->DisableMovement();
	Plain->GetCharacterMovement()->DisableMovement();
	ASSERT_TRUE(Session.TickUntil([&] { return Session.FindClientActor(0, Recorder) && Session.FindClientActor(0, Plain); }, 2.f));

	FCharacterNetworkMoveData Move;
	Move.TimeStamp = 2.5f;
	Move.Acceleration = FVector(2048, -10, 0);
	Move.Location = FVector(900, 40, 100);
	Move.ControlRotation = FRotator(0, 45, 0);
	Move.MovementMode = MOVE_Walking;
	Session.FindClientActor<ACharacter>(0, Recorder)->ServerMovePacked(Move);
	Session.FindClientActor<ACharacter>(0, Plain)->ServerMovePacked(Move);
	Session.Tick(0.1f);

	UNetTestRecordingMovement* Movement = Cast<UNetTestRecordingMovement>(Recorder->GetCharacterMovement());
	ASSERT_EQ(Movement->Moves.size(), 1u);
	const FCharacterNetworkMoveData& Got = Movement->Moves[0];
	EXPECT_FLOAT_EQ(Got.TimeStamp, 2.5f);
	EXPECT_EQ(Got.Acceleration, Move.Acceleration);
	EXPECT_EQ(Got.Location, Move.Location);
	EXPECT_EQ(Got.ControlRotation, Move.ControlRotation);
	EXPECT_EQ(Got.MovementMode, MOVE_Walking);
	EXPECT_TRUE(Plain->GetActorLocation().Equals(FVector(300, 0, 100), 1e-6));
	EXPECT_TRUE(Plain->GetVelocity().IsZero());
}
