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

	// The objects that travel with an actor: its replicated components, then what it registered.
	void GatherSubobjects(AActor* Actor, TArray<UObject*>& Out)
	{
		Out.clear();
		for (UActorComponent* Component : Actor->GetComponents())
			if (Component->GetIsReplicated() && !Component->IsBeingDestroyed()) Out.push_back(Component);
		for (UObject* Sub : Actor->GetReplicatedSubObjects())
			if (IsValid(Sub) && Sub->GetOuter() == Actor && std::find(Out.begin(), Out.end(), Sub) == Out.end()) Out.push_back(Sub);
	}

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
		if (!Viewer.ViewTarget) Viewer.ViewTarget = Viewer.Controller;
		FRotator Rotation;
		Viewer.Controller->GetPlayerViewPoint(Viewer.Location, Rotation);
		return Viewer;
	}

	bool IsRelevantToViewer(const AActor* Actor, const FViewer& Viewer)
	{
		if (!Viewer.Controller) return Actor->bAlwaysRelevant;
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
	ServerActorOrder.clear();
	if (!W) return;
	TSet<FNetworkGUID> Seen;
	const TArray<AActor*> Actors = W->GetActorListForIteration();
	for (AActor* Actor : Actors)
	{
		if (!Actor || Actor->IsActorBeingDestroyed() || !Actor->GetIsReplicated() || !Actor->IsSpawnFinished()) continue;
		if (Actor->GetLocalRole() != ROLE_Authority || Actor->GetRemoteRole() == ROLE_None) continue;
		const FNetworkGUID GUID = AssignGUID(Actor);
		FServerActorInfo& Info = ServerActors[GUID];
		if (!Info.Actor.IsValid())
		{
			Info.Actor = Actor;
			Info.NextUpdateTime = ElapsedTime;
		}
		Info.bForcedThisFrame = Actor->ConsumeNetUpdateRequest();
		Info.bDueThisFrame = Info.bForcedThisFrame || ElapsedTime + 1e-9 >= Info.NextUpdateTime;
		if (Info.bDueThisFrame)
		{
			const double Frequency = std::max(0.001, static_cast<double>(Actor->NetUpdateFrequency));
			// Late frames do not pile up updates: the next one is a full period away.
			Info.NextUpdateTime = std::max(Info.NextUpdateTime + 1.0 / Frequency, ElapsedTime + 0.5 / Frequency);
			Actor->PreReplication();
		}
		Seen.insert(GUID);
		ServerActorOrder.push_back(GUID);
	}

	// Actors that were replicated and are not any more (destroyed, or switched off).
	TArray<FNetworkGUID> Gone;
	for (const auto& [GUID, Info] : ServerActors)
		if (!Seen.count(GUID)) Gone.push_back(GUID);
	std::sort(Gone.begin(), Gone.end());
	for (FNetworkGUID GUID : Gone)
	{
		for (UNetConnection* Connection : ClientConnections)
		{
			auto It = Connection->Channels.find(GUID);
			if (It == Connection->Channels.end()) continue;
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
	if (Actor->GetRemoteRole() == ROLE_AutonomousProxy && GetOwningConnection(Actor) == Connection) return ROLE_AutonomousProxy;
	return ROLE_SimulatedProxy;
}

void UNetDriver::ServerReplicateActors(float DeltaSeconds)
{
	ServerGatherActors();
	const double Rate = static_cast<double>(Settings.MaxClientRate);
	struct FCandidate
	{
		FNetworkGUID GUID;
		AActor* Actor = nullptr;
		double Priority = 0.0;
		bool bMustSend = false;
	};
	TArray<FCandidate> Candidates;
	TArray<uint8> Message;

	const TArray<UNetConnection*> Connections = ClientConnections;
	for (UNetConnection* Connection : Connections)
	{
		if (Connection->State != ENetConnectionState::InGame) continue;
		// Unused budget carries over for a little while only.
		Connection->SendBudget = std::min(Connection->SendBudget + Rate * DeltaSeconds, Rate * 0.25);
		const FViewer Viewer = MakeViewer(Connection);
		Candidates.clear();
		for (FNetworkGUID GUID : ServerActorOrder)
		{
			FServerActorInfo& Info = ServerActors[GUID];
			AActor* Actor = Info.Actor.Get();
			if (!Actor) continue;
			auto It = Connection->Channels.find(GUID);
			FActorChannel* Channel = It == Connection->Channels.end() ? nullptr : It->second.get();
			if (Channel && Channel->bDormant)
			{
				if (!Info.bForcedThisFrame && IsDormant(Actor)) continue;
				Channel->bDormant = false;
				Channel->bPendingUpdate = true;
			}
			if (!Info.bDueThisFrame && !(Channel && Channel->bPendingUpdate)) continue;
			if (!IsRelevantToViewer(Actor, Viewer))
			{
				if (Channel && ElapsedTime - Channel->LastRelevantTime >= Settings.RelevantTimeout - 1e-9)
					CloseChannel(Connection, GUID, VornNetProtocol::ECloseReason::NotRelevant);
				continue;
			}
			if (Channel) Channel->LastRelevantTime = ElapsedTime;
			FCandidate Candidate;
			Candidate.GUID = GUID;
			Candidate.Actor = Actor;
			Candidate.bMustSend = Info.bForcedThisFrame || Actor == Viewer.Controller;
			// Waiting raises an actor's claim; new actors come first.
			const double Waited = Channel ? ElapsedTime - Channel->LastSendTime : 1.0;
			Candidate.Priority = std::max(0.01, static_cast<double>(Actor->NetPriority)) * (1.0 + Waited) * (Channel ? 1.0 : 2.0);
			Candidates.push_back(Candidate);
		}
		std::stable_sort(Candidates.begin(), Candidates.end(), [](const FCandidate& A, const FCandidate& B) { return A.Priority > B.Priority; });

		for (const FCandidate& Candidate : Candidates)
		{
			auto It = Connection->Channels.find(Candidate.GUID);
			FActorChannel* Channel = It == Connection->Channels.end() ? nullptr : It->second.get();
			if (Connection->SendBudget <= 0.0 && !Candidate.bMustSend)
			{
				if (Channel) Channel->bPendingUpdate = true;
				continue;
			}
			const bool bOpen = Channel == nullptr;
			if (bOpen)
			{
				if (Connection->Channels.size() >= VornNetProtocol::MaxChannelsPerConnection) continue;
				OpenChannel(Connection, Candidate.Actor, Candidate.GUID);
				Channel = Connection->Channels[Candidate.GUID].get();
			}
			Message.clear();
			if (WriteActor(Connection, *Channel, Candidate.Actor, bOpen, Message))
			{
				Connection->SendBudget -= static_cast<double>(Message.size());
				if (Connection->ReliableOut.size() + Message.size() > VornNetProtocol::PacketTargetSize && !Connection->ReliableOut.empty())
					SendBuffer(Connection, Connection->ReliableOut, true);
				Connection->ReliableOut.insert(Connection->ReliableOut.end(), Message.begin(), Message.end());
			}
			Channel->LastSendTime = ElapsedTime;
			Channel->bPendingUpdate = false;
			if (IsDormant(Candidate.Actor)) Channel->bDormant = true;
		}
	}
}

void UNetDriver::OpenChannel(UNetConnection* Connection, AActor* Actor, FNetworkGUID GUID)
{
	auto Channel = std::make_unique<FActorChannel>();
	Channel->GUID = GUID;
	Channel->Actor = Actor;
	if (const FRepLayout* Layout = FRepLayout::Get(Actor)) Channel->Shadow = std::make_unique<FRepShadowState>(*Layout);
	Channel->LastRelevantTime = ElapsedTime;
	Channel->LastSendTime = ElapsedTime;
	Connection->Channels[GUID] = std::move(Channel);
}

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

int32 UNetDriver::WriteFields(FNetWriter& Writer, const FRepLayout& Layout, UObject* Object, FRepShadowState& Shadow,
	const FReplicationConditionContext& Context)
{
	TArray<uint8> Block;
	FNetWriter BlockWriter(Block, this);
	TArray<uint8> Value;
	int32 Count = 0;
	const TArray<FLifetimeProperty>& Properties = Layout.GetProperties();
	for (int32 Index = 0; Index < Layout.Num(); ++Index)
	{
		const FLifetimeProperty& Property = Properties[Index];
		if (!Property.IsActiveFor(Object, Context)) continue;
		if (Shadow.HasValue(Index) && !Shadow.IsDifferent(Index, Object)) continue;
		Value.clear();
		FNetWriter ValueWriter(Value, this);
		Property.Ops->Serialize(ValueWriter, Property.GetValuePtr(Object));
		VornNetWire::WritePacked(BlockWriter, static_cast<uint32>(Index));
		VornNetWire::WritePacked(BlockWriter, static_cast<uint32>(Value.size()));
		BlockWriter.Serialize(Value.data(), static_cast<int64>(Value.size()));
		Shadow.Store(Index, Object);
		++Count;
	}
	VornNetWire::WritePacked(Writer, static_cast<uint32>(Count));
	Writer.Serialize(Block.data(), static_cast<int64>(Block.size()));
	return Count;
}

bool UNetDriver::WriteActor(UNetConnection* Connection, FActorChannel& Channel, AActor* Actor, bool bOpen, TArray<uint8>& Out)
{
	const FRepLayout* Layout = FRepLayout::Get(Actor);
	if (!Layout || !Channel.Shadow) return false;
	FNetWriter Writer(Out, this);
	uint8 Type = static_cast<uint8>(bOpen ? EMessage::ActorOpen : EMessage::ActorUpdate);
	Writer << Type;
	VornNetWire::WriteGUID(Writer, Channel.GUID);
	const ENetRole Role = GetRoleFor(Actor, Connection);
	const bool bRoleChanged = Role != Channel.SentRole;
	uint8 RoleByte = static_cast<uint8>(Role);
	if (bOpen)
	{
		FString ClassName = Actor->GetClass()->GetName();
		FVector Location = Actor->GetActorLocation();
		FRotator Rotation = Actor->GetActorRotation();
		FVector Scale = Actor->GetActorScale3D();
		Writer << ClassName << RoleByte << Location << Rotation << Scale;
	}
	else
	{
		bool bChanged = bRoleChanged;
		Writer << bChanged;
		if (bChanged) Writer << RoleByte;
	}
	Channel.SentRole = Role;

	FReplicationConditionContext Context;
	Context.Connection = Connection;
	Context.bIsOwner = GetOwningConnection(Actor) == Connection;
	Context.bIsInitial = bOpen;
	Context.Role = Role;
	int32 Changes = WriteFields(Writer, *Layout, Actor, *Channel.Shadow, Context);

	// Subobjects: new ones open with their class and name, gone ones are removed, the rest send changes.
	TArray<UObject*> Subobjects;
	GatherSubobjects(Actor, Subobjects);
	TArray<uint8> Blocks;
	FNetWriter BlockWriter(Blocks, this);
	uint32 NumBlocks = 0;
	TArray<FNetworkGUID> Present;
	for (UObject* Sub : Subobjects)
	{
		const FRepLayout* SubLayout = FRepLayout::Get(Sub);
		if (!SubLayout) continue;
		const FNetworkGUID SubGUID = AssignGUID(Sub);
		Present.push_back(SubGUID);
		FActorChannel::FSubobject* State = Channel.FindSubobject(SubGUID);
		const bool bSubOpen = State == nullptr;
		if (bSubOpen)
		{
			if (Channel.Subobjects.size() >= VornNetProtocol::MaxSubobjectsPerActor) continue;
			Channel.Subobjects.push_back({SubGUID, Sub, std::make_unique<FRepShadowState>(*SubLayout)});
			State = &Channel.Subobjects.back();
		}
		TArray<uint8> One;
		FNetWriter OneWriter(One, this);
		VornNetWire::WriteGUID(OneWriter, SubGUID);
		uint8 Flags = bSubOpen ? SubobjectOpen : 0;
		OneWriter << Flags;
		if (bSubOpen)
		{
			FString ClassName = Sub->GetClass()->GetName();
			FName Name = Sub->GetFName();
			OneWriter << ClassName << Name;
		}
		FReplicationConditionContext SubContext = Context;
		SubContext.bIsInitial = bOpen || bSubOpen;
		const int32 SubChanges = WriteFields(OneWriter, *SubLayout, Sub, *State->Shadow, SubContext);
		if (!bSubOpen && SubChanges == 0) continue;
		BlockWriter.Serialize(One.data(), static_cast<int64>(One.size()));
		++NumBlocks;
	}
	for (auto It = Channel.Subobjects.begin(); It != Channel.Subobjects.end();)
	{
		if (std::find(Present.begin(), Present.end(), It->GUID) != Present.end())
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
	VornNetWire::WritePacked(Writer, NumBlocks);
	Writer.Serialize(Blocks.data(), static_cast<int64>(Blocks.size()));
	Changes += static_cast<int32>(NumBlocks);

	if (!bOpen && Changes == 0 && !bRoleChanged)
	{
		Out.clear();
		return false;
	}
	return true;
}
