// The server's side of replication: which actors each connection sees, and what of them it is sent.
#include "Engine/Core/Log.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Net/NetArchive.h"
#include "Engine/Net/NetDriver.h"
#include "Engine/World/ActorComponent.h"
#include "Engine/World/World.h"

#include <algorithm>

using VornNetProtocol::EMessage;

namespace
{
	// Flags of a subobject block.
	constexpr uint8 SubobjectOpen = 1;
	constexpr uint8 SubobjectRemoved = 2;
	// Bits of an update's head (above them, the number of fields).
	constexpr uint32 UpdateRoleChanged = 1;
	// Two low bits are taken, so the field count starts at bit 2: five fields with a changed role
	// make 5 * 4 + 1 = 21.
	constexpr uint32 UpdateHasSubobjects = 2;

	// The objects that travel with an actor: its replicated components, then what it registered.
	void GatherSubobjects(AActor* Actor, TArray<UObject*>& Out)
	{
		Out.clear();
		for (UActorComponent* Component : Actor->GetComponents())
			if (Component->GetIsReplicated() && !Component->IsBeingDestroyed()) Out.push_back(Component);
		// A replicated component may be registered here as well; the search keeps it from
		// travelling twice in one message. Objects whose outer is not this actor are left out.
		for (UObject* Sub : Actor->GetReplicatedSubObjects())
			if (IsValid(Sub) && Sub->GetOuter() == Actor && std::find(Out.begin(), Out.end(), Sub) == Out.end()) Out.push_back(Sub);
	}

	// What relevance is judged by, worked out once for a connection and then used for many actors.
	// Without a controller the other members keep their defaults and are not looked at.
	struct FViewer
	{
		APlayerController* Controller = nullptr;
		AActor* ViewTarget = nullptr;
		FVector Location = FVector::ZeroVector;
	};

	FViewer MakeViewer(UNetConnection* Connection)
	{
		FViewer Viewer;
		Viewer.Controller = Connection->GetPlayerController();
		if (!Viewer.Controller) return Viewer;
		Viewer.ViewTarget = Viewer.Controller->GetViewTarget();
		// A controller without a view target looks from itself, so that IsNetRelevantFor is not
		// handed a null one.
		if (!Viewer.ViewTarget) Viewer.ViewTarget = Viewer.Controller;
		FRotator Rotation;
		Viewer.Controller->GetPlayerViewPoint(Viewer.Location, Rotation);
		return Viewer;
	}

	bool IsRelevantToViewer(const AActor* Actor, const FViewer& Viewer)
	{
		// A connection that has no controller yet is shown only what is marked as always relevant.
		if (!Viewer.Controller) return Actor->bAlwaysRelevant;
		// A player's own controller goes to him whatever its relevance rules say, since the client
		// finds its local controller among the copies it is sent.
		if (Actor == Viewer.Controller) return true;
		return Actor->IsNetRelevantFor(Viewer.Controller, Viewer.ViewTarget, Viewer.Location);
	}

	bool IsDormant(const AActor* Actor)
	{
		return Actor->NetDormancy == DORM_DormantAll || Actor->NetDormancy == DORM_Initial;
	}
}

// Gathering ----------------------------------------------------------------------------------------

void UNetDriver::ServerGatherActors()
{
	UWorld* W = World.Get();
	// The two lists run in step: entry i of one is an actor's id and entry i of the other its
	// record. The order in which actors were gathered is also the order among equal priorities
	// later.
	ServerActorOrder.clear();
	ServerActorInfoOrder.clear();
	if (!W) return;
	// Each gathering has its own number. Records that still carry an older one after the walk
	// belong to actors that are no longer replicated.
	++GatherFrame;
	// The world's own list, read by index up to its length now: actors spawned meanwhile wait for the next
	// gathering, destroyed ones leave holes (the list is compacted only at the end of the frame).
	const TArray<AActor*>& Actors = W->GetActorListForIteration();
	const size_t NumActors = Actors.size();
	for (size_t Index = 0; Index < NumActors && Index < Actors.size(); ++Index)
	{
		AActor* Actor = Actors[Index];
		if (!Actor || Actor->IsActorBeingDestroyed() || !Actor->GetIsReplicated() || !Actor->IsSpawnFinished()) continue;
		if (Actor->GetLocalRole() != ROLE_Authority || Actor->GetRemoteRole() == ROLE_None) continue;
		const FNetworkGUID GUID = AssignGUID(Actor);
		FServerActorInfo& Info = ServerActors[GUID];
		// A new record, or one whose actor is gone, is due at once.
		if (!Info.Actor.IsValid())
		{
			Info.Actor = Actor;
			Info.NextUpdateTime = ElapsedTime;
		}
		Info.bForcedThisFrame = Actor->ConsumeNetUpdateRequest();
		// The small allowance keeps a rounding error in the clock from putting an update off by a
		// whole frame.
		Info.bDueThisFrame = Info.bForcedThisFrame || ElapsedTime + 1e-9 >= Info.NextUpdateTime;
		if (Info.bDueThisFrame)
		{
			// With 10 updates a second and a due time of 2.0, a frame at 2.01 sets max(2.1, 2.06)
			// = 2.1 and keeps the beat, while a late one at 2.5 sets max(2.1, 2.55) = 2.55. The
			// lower bound of 0.001 keeps a frequency of zero from being divided by.
			const double Frequency = std::max(0.001, static_cast<double>(Actor->NetUpdateFrequency));
			// Late frames do not pile up updates: the next one is a full period away.
			Info.NextUpdateTime = std::max(Info.NextUpdateTime + 1.0 / Frequency, ElapsedTime + 0.5 / Frequency);
			Actor->PreReplication();
		}
		// Taken once for the frame, so that every channel compares and encodes the same state. The
		// encoding cached from the frame before no longer fits and is marked as stale.
		Info.Movement = Actor->GetReplicatedMovement().Quantize();
		Info.bEncodedThisFrame = false;
		Info.SeenFrame = GatherFrame;
		ServerActorOrder.push_back(GUID);
		ServerActorInfoOrder.push_back(&Info);
	}

	// Actors that were replicated and are not any more (destroyed, or switched off).
	TArray<FNetworkGUID>& Gone = GoneScratch;
	Gone.clear();
	for (const auto& [GUID, Info] : ServerActors)
		if (Info.SeenFrame != GatherFrame) Gone.push_back(GUID);
	// Sorted so that the close messages go out in a fixed order, whatever order the map is walked
	// in.
	std::sort(Gone.begin(), Gone.end());
	for (FNetworkGUID GUID : Gone)
	{
		for (UNetConnection* Connection : ClientConnections)
		{
			auto It = Connection->Channels.find(GUID);
			if (It == Connection->Channels.end()) continue;
			// CloseChannel throws away the list of subobjects with the channel, so their ids have
			// to be released before it.
			for (const FActorChannel::FSubobject& Sub : It->second->Subobjects) UnregisterGUID(Sub.GUID);
			CloseChannel(Connection, GUID, VornNetProtocol::ECloseReason::Destroyed);
		}
		ServerActors.erase(GUID);
		UnregisterGUID(GUID);
	}
}

// Per connection ----------------------------------------------------------------------------------

bool UNetDriver::IsActorRelevantTo(const AActor* Actor, UNetConnection* Connection) const
{
	return IsRelevantToViewer(Actor, MakeViewer(Connection));
}

ENetRole UNetDriver::GetRoleFor(const AActor* Actor, const UNetConnection* Connection) const
{
	// The remote role alone does not decide: the same pawn or controller is autonomous for the
	// client that owns it and simulated for all the others.
	if (Actor->GetRemoteRole() == ROLE_AutonomousProxy && GetOwningConnection(Actor) == Connection) return ROLE_AutonomousProxy;
	return ROLE_SimulatedProxy;
}

void UNetDriver::ServerReplicateActors(float DeltaSeconds)
{
	// With nobody connected there is nobody to send to: a server alone (a bots match) skips the walk over
	// every actor. Actors that went meanwhile are found and dropped by the first gather after a join.
	if (ClientConnections.empty()) return;
	ServerGatherActors();
	// The budget counts bytes. At a rate of 40000 a connection saves up at most 10000, a quarter
	// of a second's worth. A message may take the budget below zero, and later frames then pay the
	// debt off before ordinary updates go out again.
	const double Rate = static_cast<double>(Settings.MaxClientRate);
	struct FCandidate
	{
		FNetworkGUID GUID;
		AActor* Actor = nullptr;
		double Priority = 0.0;
		FActorChannel* Channel = nullptr;
		FServerActorInfo* Info = nullptr;
		bool bMustSend = false;
	};
	// Kept between frames (and per thread, for drivers ticked side by side) so that steady frames allocate nothing.
	static thread_local TArray<FCandidate> Candidates;
	TArray<uint8>& Message = MessageScratch;

	// A copy, so that the walk stays sound if the list of connections changes during it.
	const TArray<UNetConnection*> Connections = ClientConnections;
	for (UNetConnection* Connection : Connections)
	{
		if (Connection->State != ENetConnectionState::InGame) continue;
		// Unused budget carries over for a little while only.
		Connection->SendBudget = std::min(Connection->SendBudget + Rate * DeltaSeconds, Rate * 0.25);
		const FViewer Viewer = MakeViewer(Connection);
		Candidates.clear();
		for (size_t Order = 0; Order < ServerActorOrder.size(); ++Order)
		{
			const FNetworkGUID GUID = ServerActorOrder[Order];
			FServerActorInfo& Info = *ServerActorInfoOrder[Order];
			AActor* Actor = Info.Actor.Get();
			if (!Actor) continue;
			auto It = Connection->Channels.find(GUID);
			FActorChannel* Channel = It == Connection->Channels.end() ? nullptr : It->second.get();
			if (Channel && Channel->bDormant)
			{
				// A dormant channel sleeps until an update is forced or the actor is dormant no
				// more. Waking marks it as pending, so that it is sent even if the actor is not
				// due in this frame.
				if (!Info.bForcedThisFrame && IsDormant(Actor)) continue;
				Channel->bDormant = false;
				Channel->bPendingUpdate = true;
			}
			// The pending mark carries over an actor that was due but found no budget; without it
			// the actor would wait for its next period.
			if (!Info.bDueThisFrame && !(Channel && Channel->bPendingUpdate)) continue;
			if (!IsRelevantToViewer(Actor, Viewer))
			{
				// The channel outlives the loss of relevance by RelevantTimeout, so that an actor
				// on the edge of a player's range is not destroyed and made again each time it
				// crosses.
				if (Channel && ElapsedTime - Channel->LastRelevantTime >= Settings.RelevantTimeout - 1e-9)
					CloseChannel(Connection, GUID, VornNetProtocol::ECloseReason::NotRelevant);
				continue;
			}
			if (Channel) Channel->LastRelevantTime = ElapsedTime;
			FCandidate Candidate;
			Candidate.GUID = GUID;
			Candidate.Actor = Actor;
			Candidate.Channel = Channel;
			Candidate.Info = &Info;
			// Forced updates and the player's own controller are sent even when the budget is
			// spent.
			Candidate.bMustSend = Info.bForcedThisFrame || Actor == Viewer.Controller;
			// Waiting raises an actor's claim; new actors come first.
			const double Waited = Channel ? ElapsedTime - Channel->LastSendTime : 1.0;
			// With a NetPriority of 1 a new actor gets 1 * 2 * 2 = 4. One last sent half a second
			// ago gets 1.5 and would have to wait three seconds to draw level.
			Candidate.Priority = std::max(0.01, static_cast<double>(Actor->NetPriority)) * (1.0 + Waited) * (Channel ? 1.0 : 2.0);
			Candidates.push_back(Candidate);
		}
		std::stable_sort(Candidates.begin(), Candidates.end(), [](const FCandidate& A, const FCandidate& B) { return A.Priority > B.Priority; });

		for (const FCandidate& Candidate : Candidates)
		{
			FActorChannel* Channel = Candidate.Channel;
			// The loop goes on instead of stopping, because a candidate further down may be one
			// that has to be sent.
			if (Connection->SendBudget <= 0.0 && !Candidate.bMustSend)
			{
				if (Channel) Channel->bPendingUpdate = true;
				continue;
			}
			const bool bOpen = Channel == nullptr;
			if (bOpen)
			{
				// At the limit the actor is passed over; it becomes a candidate again when it is
				// next due.
				if (Connection->Channels.size() >= VornNetProtocol::MaxChannelsPerConnection) continue;
				OpenChannel(Connection, Candidate.Actor, Candidate.GUID);
				Channel = Connection->Channels[Candidate.GUID].get();
			}
			Message.clear();
			if (WriteActor(Connection, *Channel, *Candidate.Info, Candidate.Actor, bOpen, Message))
			{
				Connection->SendBudget -= static_cast<double>(Message.size());
				// The buffer is sent before a message would take it past the target size. A
				// message that is larger by itself goes whole into the empty buffer.
				if (Connection->ReliableOut.size() + Message.size() > VornNetProtocol::PacketTargetSize && !Connection->ReliableOut.empty())
					SendBuffer(Connection, Connection->ReliableOut, true);
				Connection->ReliableOut.insert(Connection->ReliableOut.end(), Message.begin(), Message.end());
			}
			// This holds even when nothing was written: an actor found unchanged has had its turn,
			// and its waiting time starts anew.
			Channel->LastSendTime = ElapsedTime;
			Channel->bPendingUpdate = false;
			if (IsDormant(Candidate.Actor)) Channel->bDormant = true;
		}
	}
}

// Makes only the server's record of the channel. The client learns of the actor from the open
// message, so WriteActor has to follow with bOpen set. A channel already held under this id would
// be replaced, which is why callers look for one first.
void UNetDriver::OpenChannel(UNetConnection* Connection, AActor* Actor, FNetworkGUID GUID)
{
	auto Channel = std::make_unique<FActorChannel>();
	Channel->GUID = GUID;
	Channel->Actor = Actor;
	if (const FRepLayout* Layout = FRepLayout::Get(Actor)) Channel->SentVersions.assign(Layout->Num(), 0);
	Channel->LastRelevantTime = ElapsedTime;
	Channel->LastSendTime = ElapsedTime;
	Connection->Channels[GUID] = std::move(Channel);
}

// The close message is appended to the reliable buffer, behind whatever already waits there.
// Without a channel nothing is sent, as the client refuses a close for an id it does not know. The
// ids of the actor and its subobjects stay registered; releasing them is up to the caller.
void UNetDriver::CloseChannel(UNetConnection* Connection, FNetworkGUID GUID, VornNetProtocol::ECloseReason Reason)
{
	auto It = Connection->Channels.find(GUID);
	if (It == Connection->Channels.end()) return;
	Connection->Channels.erase(It);
	FNetWriter Writer(Connection->ReliableOut, this);
	uint8 Type = static_cast<uint8>(EMessage::ActorClose);
	Writer << Type;
	VornNetWire::WriteGUID(Writer, GUID);
	uint8 Why = static_cast<uint8>(Reason);
	Writer << Why;
}

// Writing -----------------------------------------------------------------------------------------

const TArray<uint8>& UNetDriver::EncodeMovement(FServerActorInfo& Info, const FActorChannel& Channel)
{
	// Channels that last carried the same movement get the same bytes, so ten clients in step cost
	// one encoding. A delta fits only a receiver that holds its basis, hence the comparison; a
	// whole state fits all. Only the latest encoding is kept, and the next call may overwrite the
	// bytes returned.
	const bool bDelta = Channel.bHasSentMovement;
	if (Info.bEncodedThisFrame && Info.bEncodedDelta == bDelta && (!bDelta || Info.EncodedBasis == Channel.SentMovement))
		return Info.EncodedMovement;
	Info.EncodedMovement.clear();
	FNetWriter Writer(Info.EncodedMovement, this);
	FRepMovement::WriteQuantized(Writer, Info.Movement, bDelta ? &Channel.SentMovement : nullptr);
	Info.EncodedBasis = Channel.SentMovement;
	Info.bEncodedDelta = bDelta;
	Info.bEncodedThisFrame = true;
	return Info.EncodedMovement;
}

FRepChangeTracker& UNetDriver::FServerActorInfo::GetSubobjectChanges(FNetworkGUID GUID, UObject* Object, const FRepLayout& Layout)
{
	for (FSubobjectChanges& Entry : SubobjectChanges)
	{
		if (Entry.GUID != GUID) continue;
		// A tracker holds what it knows of one object and layout, so when either is a different
		// one it is replaced and not carried on.
		if (Entry.Object.Get() != Object || &Entry.Changes->GetLayout() != &Layout)
		{
			Entry.Object = Object;
			Entry.Changes = std::make_unique<FRepChangeTracker>(Layout);
		}
		return *Entry.Changes;
	}
	// Subobjects that are gone make room first, so the list stays as long as the actor's present ones.
	std::erase_if(SubobjectChanges, [](const FSubobjectChanges& Entry) { return !Entry.Object.IsValid(); });
	SubobjectChanges.push_back({GUID, Object, std::make_unique<FRepChangeTracker>(Layout)});
	// The tracker sits behind a unique_ptr, so this reference survives growth of the list, but not
	// the removal or replacement of its entry.
	return *SubobjectChanges.back().Changes;
}

// The tracker keeps one version per field of the object, and SentVersions holds those this channel
// last sent. A client that was passed over for a while therefore gets the latest value once, not
// every step between. Info and Channel are given for the actor only. The return value is the field
// count, which is not in OutBlock and has to be written by the caller.
int32 UNetDriver::WriteFields(UObject* Object, FRepChangeTracker& Changes, TArray<uint32>& SentVersions,
	const FReplicationConditionContext& Context, TArray<uint8>& OutBlock, FServerActorInfo* Info, FActorChannel* Channel)
{
	const FRepLayout& Layout = Changes.GetLayout();
	Changes.Update(Object, GatherFrame);
	SentVersions.resize(Layout.Num(), 0);
	OutBlock.clear();
	FNetWriter BlockWriter(OutBlock, this);
	int32 Count = 0;
	const TArray<FLifetimeProperty>& Properties = Layout.GetProperties();
	const int32 MovementIndex = Layout.GetMovementIndex();
	for (int32 Index = 0; Index < Layout.Num(); ++Index)
	{
		const FLifetimeProperty& Property = Properties[Index];
		// A field that is inactive keeps its old sent version, so a change made meanwhile goes out
		// once the condition holds.
		if (!Property.IsActiveFor(Object, Context)) continue;
		if (Index == MovementIndex && Info && Channel)
		{
			// Movement travels as the change from what this channel last carried (the reliable stream
			// delivers every update in order, so the receiver holds the same basis).
			if (Channel->bHasSentMovement && Channel->SentMovement == Info->Movement) continue;
			const TArray<uint8>& Bytes = EncodeMovement(*Info, *Channel);
			VornNetWire::WritePacked(BlockWriter, static_cast<uint32>(Index));
			VornNetWire::WritePacked(BlockWriter, static_cast<uint32>(Bytes.size()));
			BlockWriter.Serialize(const_cast<uint8*>(Bytes.data()), static_cast<int64>(Bytes.size()));
			// From here the channel counts this state as held by the client, so the block has to
			// reach the reliable stream; the next delta builds on it.
			Channel->SentMovement = Info->Movement;
			Channel->bHasSentMovement = true;
			++Count;
			continue;
		}
		const uint32 Version = Changes.GetVersion(Index);
		if (SentVersions[Index] == Version) continue;
		SentVersions[Index] = Version;
		ValueScratch.clear();
		FNetWriter ValueWriter(ValueScratch, this);
		Property.Ops->Serialize(ValueWriter, Property.GetValuePtr(Object));
		VornNetWire::WritePacked(BlockWriter, static_cast<uint32>(Index));
		VornNetWire::WritePacked(BlockWriter, static_cast<uint32>(ValueScratch.size()));
		BlockWriter.Serialize(ValueScratch.data(), static_cast<int64>(ValueScratch.size()));
		++Count;
	}
	return Count;
}

// Writes one open or update message and marks what is in it as sent, so the caller has to send
// whatever it gets. False means there is nothing to send, and Out is then untouched.
bool UNetDriver::WriteActor(UNetConnection* Connection, FActorChannel& Channel, FServerActorInfo& Info, AActor* Actor, bool bOpen, TArray<uint8>& Out)
{
	const FRepLayout* Layout = FRepLayout::Get(Actor);
	if (!Layout) return false;
	if (!Info.Changes || &Info.Changes->GetLayout() != Layout) Info.Changes = std::make_unique<FRepChangeTracker>(*Layout);
	const ENetRole Role = GetRoleFor(Actor, Connection);
	const bool bRoleChanged = Role != Channel.SentRole;
	Channel.SentRole = Role;
	// An autonomous copy moves itself, so after a role change the client may no longer stand on the last
	// movement sent: the next one goes whole, even when the server's actor has not moved since.
	if (bRoleChanged) Channel.bHasSentMovement = false;

	FReplicationConditionContext Context;
	Context.Connection = Connection;
	Context.bIsOwner = GetOwningConnection(Actor) == Connection;
	Context.bIsInitial = bOpen;
	Context.Role = Role;
	const int32 NumFields = WriteFields(Actor, *Info.Changes, Channel.SentVersions, Context, ActorFieldScratch, &Info, &Channel);

	// Subobjects: new ones open with their class and name, gone ones are removed, the rest send changes.
	GatherSubobjects(Actor, SubobjectScratch);
	SubobjectBlockScratch.clear();
	FNetWriter BlockWriter(SubobjectBlockScratch, this);
	uint32 NumBlocks = 0;
	PresentScratch.clear();
	for (UObject* Sub : SubobjectScratch)
	{
		const FRepLayout* SubLayout = FRepLayout::Get(Sub);
		if (!SubLayout) continue;
		const FNetworkGUID SubGUID = AssignGUID(Sub);
		// Ids that the channel knows but that are missing from this list after the loop are
		// written as removed.
		PresentScratch.push_back(SubGUID);
		FActorChannel::FSubobject* State = Channel.FindSubobject(SubGUID);
		const bool bSubOpen = State == nullptr;
		if (bSubOpen)
		{
			// Subobjects past the limit are left out. They are tried again at each later write and
			// get in once others have gone.
			if (Channel.Subobjects.size() >= VornNetProtocol::MaxSubobjectsPerActor) continue;
			Channel.Subobjects.push_back({SubGUID, Sub, TArray<uint32>(SubLayout->Num(), 0)});
			State = &Channel.Subobjects.back();
		}
		FReplicationConditionContext SubContext = Context;
		// A subobject that joins an actor opened long ago still counts as initial itself, and so
		// gets the fields that are sent only at the start.
		SubContext.bIsInitial = bOpen || bSubOpen;
		FRepChangeTracker& SubTracker = Info.GetSubobjectChanges(SubGUID, Sub, *SubLayout);
		const int32 SubChanges = WriteFields(Sub, SubTracker, State->SentVersions, SubContext, SubFieldScratch);
		// A new subobject is written even with no fields, because the client has to make it.
		if (!bSubOpen && SubChanges == 0) continue;
		VornNetWire::WriteGUID(BlockWriter, SubGUID);
		uint8 Flags = bSubOpen ? SubobjectOpen : 0;
		BlockWriter << Flags;
		if (bSubOpen)
		{
			FString ClassName = Sub->GetClass()->GetName();
			FName Name = Sub->GetFName();
			BlockWriter << ClassName << Name;
		}
		VornNetWire::WritePacked(BlockWriter, static_cast<uint32>(SubChanges));
		BlockWriter.Serialize(SubFieldScratch.data(), static_cast<int64>(SubFieldScratch.size()));
		++NumBlocks;
	}
	for (auto It = Channel.Subobjects.begin(); It != Channel.Subobjects.end();)
	{
		if (std::find(PresentScratch.begin(), PresentScratch.end(), It->GUID) != PresentScratch.end())
		{
			++It;
			continue;
		}
		VornNetWire::WriteGUID(BlockWriter, It->GUID);
		uint8 Flags = SubobjectRemoved;
		BlockWriter << Flags;
		UnregisterGUID(It->GUID);
		++NumBlocks;
		It = Channel.Subobjects.erase(It);
	}

	// An open message goes out even when it is empty, and a changed role alone is enough for an
	// update.
	if (!bOpen && NumFields == 0 && NumBlocks == 0 && !bRoleChanged) return false;

	FNetWriter Writer(Out, this);
	uint8 Type = static_cast<uint8>(bOpen ? EMessage::ActorOpen : EMessage::ActorUpdate);
	Writer << Type;
	VornNetWire::WriteGUID(Writer, Channel.GUID);
	uint8 RoleByte = static_cast<uint8>(Role);
	if (bOpen)
	{
		FString ClassName = Actor->GetClass()->GetName();
		FVector Location = Actor->GetActorLocation();
		FRotator Rotation = Actor->GetActorRotation();
		FVector Scale = Actor->GetActorScale3D();
		Writer << ClassName << RoleByte << Location << Rotation << Scale;
		// An open message has no head, so both counts are written even when they are zero;
		// ClientHandleActorOpen always reads them.
		VornNetWire::WritePacked(Writer, static_cast<uint32>(NumFields));
		Writer.Serialize(ActorFieldScratch.data(), static_cast<int64>(ActorFieldScratch.size()));
		VornNetWire::WritePacked(Writer, NumBlocks);
	}
	else
	{
		// One packed head: the number of fields, whether the role changed, whether subobject blocks follow.
		const uint32 Head = (static_cast<uint32>(NumFields) << 2) | (bRoleChanged ? UpdateRoleChanged : 0u) | (NumBlocks ? UpdateHasSubobjects : 0u);
		VornNetWire::WritePacked(Writer, Head);
		// The role comes before the fields and the block count after them, which is the order
		// ClientHandleActorUpdate reads.
		if (bRoleChanged) Writer << RoleByte;
		Writer.Serialize(ActorFieldScratch.data(), static_cast<int64>(ActorFieldScratch.size()));
		if (NumBlocks) VornNetWire::WritePacked(Writer, NumBlocks);
	}
	Writer.Serialize(SubobjectBlockScratch.data(), static_cast<int64>(SubobjectBlockScratch.size()));
	return true;
}
