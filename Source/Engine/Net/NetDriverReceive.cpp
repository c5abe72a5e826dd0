// The client's side of replication: copies of the server's actors made, updated and removed. Every
// message is read whole and checked before anything of it is applied; a field whose value does not read
// is left as it was.
#include "Engine/Core/Log.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Net/NetArchive.h"
#include "Engine/Net/NetDriver.h"
#include "Engine/World/ActorComponent.h"
#include "Engine/World/World.h"

#include <algorithm>
#include <cmath>

namespace
{
	// The server writes these same two values in front of a subobject block, so both files have to
	// change together. A block with flags 0 carries changes to a subobject that is already known.
	constexpr uint8 SubobjectOpen = 1;
	constexpr uint8 SubobjectRemoved = 2;

	// Movement smoothing on clients.
	constexpr double SmoothingSpeed = 12.0;       // how fast a copy closes on the server's place (1/s)
	// The age of a target is cut off here, so a copy with a velocity of 300 units/s is led at most
	// 150 units past the last place received.
	constexpr double MaxExtrapolationSeconds = 0.5; // how far ahead of the last update it guesses
	constexpr double TeleportDistance = 1000.0;   // farther than this, a copy jumps instead of gliding

	// Infinity is refused as well as NaN, since either would spread through the rotation maths
	// once it reached an actor.
	bool IsFiniteRotator(const FRotator& R) { return std::isfinite(R.Pitch) && std::isfinite(R.Yaw) && std::isfinite(R.Roll); }

	// Puts the object's id above the low 16 bits and the field index into them: id 5 and field 3
	// give 5 * 65536 + 3 = 327683. Fields of one object stay apart as long as their indices are
	// below 65536, and sorted keys run by object first, then by index.
	uint64 FieldKey(const UObject* Object, int32 Index)
	{
		return (static_cast<uint64>(Object->GetUniqueID()) << 16) | static_cast<uint64>(Index & 0xffff);
	}

	// The class has to match as well as the name, so that an object of another type is not taken
	// for the one the server means.
	UObject* FindSubobjectByName(AActor* Actor, FName Name, const UClass* Class)
	{
		for (UObject* Sub : Actor->GetSubobjects())
			if (Sub->GetFName() == Name && Sub->IsA(Class) && IsValid(Sub)) return Sub;
		return nullptr;
	}

	// One subobject block, read but not yet applied. Class and Name are filled only for an open
	// block, and a removed block leaves Layout null because no fields follow it.
	struct FStagedSubobject
	{
		FNetworkGUID GUID;
		uint8 Flags = 0;
		UClass* Class = nullptr;
		FName Name;
		const FRepLayout* Layout = nullptr;
	};
}

// For blocks that carry their own field count: an actor's open message and each open or changed
// subobject. The actor fields of an update have their count in the packed head instead, so they go
// straight to ReadFields.
bool UNetDriver::ReadFieldBlock(FNetReader& Reader, const FRepLayout& Layout, TArray<FStagedField>& Out)
{
	const uint32 Count = VornNetWire::ReadPacked(Reader);
	return !Reader.IsError() && ReadFields(Reader, Layout, Count, Out);
}

// Splits a block into index, size and a pointer to the bytes, without reading the values. The
// pointers lead into the reader's own buffer, so the staged fields may not be used after the
// message is gone.
bool UNetDriver::ReadFields(FNetReader& Reader, const FRepLayout& Layout, uint32 Count, TArray<FStagedField>& Out)
{
	Out.clear();
	if (Count > VornNetProtocol::MaxPropertiesPerBlock || Count > static_cast<uint32>(Layout.Num())) return false;
	for (uint32 i = 0; i < Count; ++i)
	{
		const uint32 Index = VornNetWire::ReadPacked(Reader);
		const uint32 Num = VornNetWire::ReadPacked(Reader);
		// The size is held against what is left before the reader moves on: a field that claims 40
		// bytes with 12 remaining fails the whole message here.
		if (Reader.IsError() || Index >= static_cast<uint32>(Layout.Num()) || Num > VornNetProtocol::MaxValueBytes || Num > Reader.Remaining())
			return false;
		Out.push_back({static_cast<int32>(Index), Reader.GetCurrent(), Num});
		Reader.Skip(Num);
	}
	return !Reader.IsError();
}

// Turns the movement field, which may hold only a change from the last one, into a whole state.
// OutState is what the caller keeps as the next basis; OutBytes backs the rewritten field and has
// to live as long as Fields is used. A message without movement is no failure: it returns true and
// leaves bOutFound false.
bool UNetDriver::ResolveMovementField(TArray<FStagedField>& Fields, const FRepLayout& Layout, FClientActor* Record,
	FRepMovementQuantized& OutState, TArray<uint8>& OutBytes, bool& bOutFound)
{
	bOutFound = false;
	const int32 MovementIndex = Layout.GetMovementIndex();
	if (MovementIndex == INDEX_NONE) return true;
	for (FStagedField& Field : Fields)
	{
		if (Field.Index != MovementIndex) continue;
		bOutFound = true;
		FNetReader Reader(Field.Data, Field.Num, this);
		// An actor that is just opening has no record and so nothing to build on; the server
		// likewise writes the first movement of a channel without a basis.
		const FRepMovementQuantized* Basis = Record && Record->bHasMovementBasis ? &Record->MovementBasis : nullptr;
		if (!FRepMovement::ReadQuantized(Reader, OutState, Basis) || !Reader.AtEnd()) return false;
		// The field itself takes the whole state, as any other field would.
		OutBytes.clear();
		FNetWriter Writer(OutBytes, this);
		FRepMovement::WriteQuantized(Writer, OutState, nullptr);
		// ApplyField reads every field in the same way and has no basis to hand on, so it must
		// find the full encoding here and not the delta that came in.
		Field.Data = OutBytes.data();
		Field.Num = static_cast<uint32>(OutBytes.size());
		return true;
	}
	return true;
}

// Reads into a temporary value and copies it over only when all bytes have been read, so a broken
// value does not reach the object. False means that nothing was applied. Index has to lie within
// the layout, which ReadFields has checked for fields that come from a message.
bool UNetDriver::ApplyField(UObject* Object, const FRepLayout& Layout, int32 Index, const uint8* Data, uint32 Num, TArray<FPendingNotify>& Notifies)
{
	const FLifetimeProperty& Property = Layout.GetProperties()[Index];
	if (Property.bDisabled) return false;
	void* Field = Property.GetValuePtr(Object);
	void* Incoming = Property.Ops->NewValue(Field);
	FNetReader Reader(Data, Num, this);
	Property.Ops->Serialize(Reader, Incoming);
	// Leftover bytes count as a failure too: a value that took 4 of 8 bytes was not written with
	// the encoding used here.
	if (Reader.IsError() || !Reader.AtEnd())
	{
		Property.Ops->DeleteValue(Incoming);
		VORN_LOG(LogNet, Warning, "Net: field %s of %s did not read; kept as it was", Property.Name.ToString().c_str(), Object->GetName().c_str());
		return false;
	}
	const uint64 Key = FieldKey(Object, Index);
	// A value that refers to network objects is kept with its raw bytes, so that
	// ResolveReferencesTo can read it again when one of them arrives. A newer value without
	// references has to drop the entry, or the older bytes would later be written back over it.
	if (Reader.GetReferenced().empty())
		ReferenceFields.erase(Key);
	else
		ReferenceFields[Key] = FObjectReferenceField{Object, &Layout, Index, TArray<uint8>(Data, Data + Num), Reader.GetReferenced()};

	const bool bChanged = !Property.Ops->Identical(Field, Incoming);
	// The old value is taken before the copy below overwrites it. From here on the pending entry
	// owns it, and RunNotifies deletes it.
	if (Property.Notify && (bChanged || Property.RepNotifyCondition == REPNOTIFY_Always))
		Notifies.push_back({Object, &Property, Property.Ops->NewValue(Field)});
	Property.Ops->Copy(Field, Incoming);
	Property.Ops->DeleteValue(Incoming);
	return true;
}

// One field that fails does not stop the others; the result of ApplyField is left aside on purpose
// of that rule, and the fields go in the order of the message.
void UNetDriver::ApplyFields(UObject* Object, const FRepLayout& Layout, const TArray<FStagedField>& Fields, TArray<FPendingNotify>& Notifies)
{
	for (const FStagedField& Field : Fields) ApplyField(Object, Layout, Field.Index, Field.Data, Field.Num, Notifies);
}

// Called after the fields of a message are in place, so that a handler sees the new values of the
// other fields as well. Each list has to end here even when its objects are gone, because this is
// where the old values are freed.
void UNetDriver::RunNotifies(TArray<FPendingNotify>& Notifies)
{
	// Handlers may destroy things; each one checks its object.
	for (FPendingNotify& Pending : Notifies)
	{
		if (UObject* Object = Pending.Object.Get(); Object && Pending.Property->Notify) Pending.Property->Notify(Object, Pending.OldValue);
		Pending.Property->Ops->DeleteValue(Pending.OldValue);
		Pending.OldValue = nullptr;
	}
	Notifies.clear();
}

void UNetDriver::ResolveReferencesTo(FNetworkGUID GUID)
{
	// The keys are collected first because ApplyField erases or rewrites entries of
	// ReferenceFields, which would upset a walk over the map itself.
	TArray<uint64> Keys;
	for (const auto& [Key, Entry] : ReferenceFields)
		if (std::find(Entry.Referenced.begin(), Entry.Referenced.end(), GUID) != Entry.Referenced.end()) Keys.push_back(Key);
	// Gives the fields and their handlers a fixed order, whatever order the map is walked in.
	std::sort(Keys.begin(), Keys.end());
	TArray<FPendingNotify> Notifies;
	for (uint64 Key : Keys)
	{
		auto It = ReferenceFields.find(Key);
		if (It == ReferenceFields.end()) continue;
		// This has to be a copy: ApplyField is given a pointer to these bytes and replaces or
		// erases the map's own entry while it runs.
		const FObjectReferenceField Entry = It->second;
		UObject* Object = Entry.Object.Get();
		if (!Object)
		{
			ReferenceFields.erase(It);
			continue;
		}
		// Read again: the id that was unknown names the new arrival now.
		ApplyField(Object, *Entry.Layout, Entry.PropertyIndex, Entry.Bytes.data(), static_cast<uint32>(Entry.Bytes.size()), Notifies);
	}
	RunNotifies(Notifies);
}

// Messages --------------------------------------------------------------------------------------------

bool UNetDriver::ClientHandleActorOpen(FNetReader& Reader)
{
	// The order of reading has to match WriteActor: id, class, role, transform, fields, then
	// subobject blocks. False refuses the message; true is also returned when the message was
	// sound but no copy could be made of it.
	const FNetworkGUID GUID = VornNetWire::ReadGUID(Reader);
	FString ClassName;
	uint8 RoleByte = 0;
	FVector Location;
	FRotator Rotation;
	FVector Scale;
	Reader << ClassName << RoleByte << Location << Rotation << Scale;
	if (Reader.IsError() || !GUID.IsValid()) return false;
	UClass* Class = UClass::FindClass(ClassName);
	if (!Class || !Class->IsChildOf(AActor::StaticClass()) || Class->IsAbstract())
	{
		VORN_LOG(LogNet, Warning, "Net: the server opened an actor of unknown class '%s'", ClassName.c_str());
		return false;
	}
	// An id is opened once. If it still names a copy or another object, the message is refused and
	// the present object is left alone.
	if (ClientActors.count(GUID) || GetObjectFromGUID(GUID)) return false;
	// These are the two roles that GetRoleFor hands out; a copy is not given authority by a
	// message.
	if (RoleByte != ROLE_SimulatedProxy && RoleByte != ROLE_AutonomousProxy) return false;
	if (Location.ContainsNaN() || !IsFiniteRotator(Rotation) || Scale.ContainsNaN()) return false;
	const FRepLayout* Layout = FRepLayout::GetForClass(Class);
	if (!Layout) return false;
	TArray<FStagedField> Fields;
	if (!ReadFieldBlock(Reader, *Layout, Fields)) return false;
	FRepMovementQuantized Movement;
	TArray<uint8> MovementBytes;
	bool bHasMovement = false;
	if (!ResolveMovementField(Fields, *Layout, nullptr, Movement, MovementBytes, bHasMovement)) return false;

	const uint32 NumSubobjects = VornNetWire::ReadPacked(Reader);
	if (Reader.IsError() || NumSubobjects > VornNetProtocol::MaxSubobjectsPerActor) return false;
	TArray<FStagedSubobject> Subobjects(NumSubobjects);
	TArray<TArray<FStagedField>> SubFields(NumSubobjects);
	for (uint32 i = 0; i < NumSubobjects; ++i)
	{
		FStagedSubobject& Sub = Subobjects[i];
		Sub.GUID = VornNetWire::ReadGUID(Reader);
		Reader << Sub.Flags;
		// Changes and removals make no sense while the actor itself is only opening, so any other
		// flag fails the message.
		if (Reader.IsError() || Sub.Flags != SubobjectOpen || !Sub.GUID.IsValid() || Sub.GUID == GUID) return false;
		FString SubClassName;
		Reader << SubClassName << Sub.Name;
		Sub.Class = UClass::FindClass(SubClassName);
		if (Reader.IsError() || !Sub.Class || Sub.Class->IsAbstract() || Sub.Class->IsChildOf(AActor::StaticClass()) || Sub.Name.IsNone()) return false;
		Sub.Layout = FRepLayout::GetForClass(Sub.Class);
		if (!Sub.Layout || !ReadFieldBlock(Reader, *Sub.Layout, SubFields[i])) return false;
	}

	UWorld* W = World.Get();
	if (!W) return true;
	FActorSpawnParameters Parameters;
	// Construction is held back so that the replicated fields and subobjects are set before
	// FinishSpawning completes the actor.
	Parameters.bDeferConstruction = true;
	const FTransform SpawnTransform(Rotation, Location, Scale);
	AActor* Actor = W->SpawnActor(Class, SpawnTransform, Parameters);
	if (!Actor)
	{
		VORN_LOG(LogNet, Warning, "Net: could not make a copy of a %s", ClassName.c_str());
		return true;
	}
	Actor->SetRole(static_cast<ENetRole>(RoleByte));
	Actor->SetRemoteRole(ROLE_Authority);
	Actor->SetAwaitingPostNetInit();
	// The id is registered before the first field is applied, so that fields of the actor or its
	// subobjects can already refer to the actor.
	RegisterGUID(GUID, Actor);
	FClientActor& Record = ClientActors[GUID];
	Record.Actor = Actor;
	Record.Layout = Layout;
	Record.MovementBasis = Movement;
	Record.bHasMovementBasis = bHasMovement;

	TArray<FPendingNotify> Notifies;
	ApplyFields(Actor, *Layout, Fields, Notifies);
	for (uint32 i = 0; i < NumSubobjects; ++i)
	{
		FStagedSubobject& Staged = Subobjects[i];
		if (GetObjectFromGUID(Staged.GUID)) continue;
		UObject* Sub = OpenClientSubobject(Actor, Record, Staged.GUID, Staged.Name, Staged.Class, Staged.Layout);
		if (!Sub) continue;
		ApplyFields(Sub, *Staged.Layout, SubFields[i], Notifies);
	}

	Actor->FinishSpawning(SpawnTransform);
	// The actor may have been destroyed while it was finished. RunNotifies is still needed to free
	// the old values, and the record goes without a second destroy.
	if (!IsValid(Actor))
	{
		RunNotifies(Notifies);
		ForgetClientActor(GUID, false);
		return true;
	}
	// The order matters from here: the local controller is made known before the handlers run,
	// fields of other objects that waited for these ids are filled next, and PostNetInit comes
	// last, when all of that is done.
	ClientNoteMovement(Actor, true);
	ClientCheckLocalController(Actor);
	RunNotifies(Notifies);
	ResolveReferencesTo(GUID);
	for (const FClientSubobject& Sub : Record.Subobjects) ResolveReferencesTo(Sub.GUID);
	if (IsValid(Actor)) Actor->PostNetInit();
	return true;
}

bool UNetDriver::ClientHandleActorUpdate(FNetReader& Reader)
{
	const FNetworkGUID GUID = VornNetWire::ReadGUID(Reader);
	// The head: the number of fields above two bits, whether the role changed, whether subobject blocks follow.
	const uint32 Head = VornNetWire::ReadPacked(Reader);
	// A head of 13 (binary 1101) means three fields, a changed role and no subobject blocks.
	const bool bRoleChanged = (Head & 1u) != 0;
	const bool bHasSubobjects = (Head & 2u) != 0;
	uint8 RoleByte = 0;
	if (bRoleChanged) Reader << RoleByte;
	if (Reader.IsError()) return false;
	if (bRoleChanged && RoleByte != ROLE_SimulatedProxy && RoleByte != ROLE_AutonomousProxy) return false;
	auto RecordIt = ClientActors.find(GUID);
	if (RecordIt == ClientActors.end())
	{
		VORN_LOG(LogNet, Warning, "Net: update for unknown network id %u", GUID.Value);
		return false;
	}
	FClientActor& Record = RecordIt->second;
	TArray<FStagedField> Fields;
	if (!ReadFields(Reader, *Record.Layout, Head >> 2, Fields)) return false;
	FRepMovementQuantized Movement;
	TArray<uint8> MovementBytes;
	bool bMoved = false;
	if (!ResolveMovementField(Fields, *Record.Layout, &Record, Movement, MovementBytes, bMoved)) return false;

	const uint32 NumSubobjects = bHasSubobjects ? VornNetWire::ReadPacked(Reader) : 0;
	// The server sets the subobject bit only when at least one block follows, so a count of zero
	// contradicts the head.
	if (Reader.IsError() || NumSubobjects > VornNetProtocol::MaxSubobjectsPerActor || (bHasSubobjects && NumSubobjects == 0)) return false;
	TArray<FStagedSubobject> Subobjects(NumSubobjects);
	TArray<TArray<FStagedField>> SubFields(NumSubobjects);
	for (uint32 i = 0; i < NumSubobjects; ++i)
	{
		FStagedSubobject& Sub = Subobjects[i];
		Sub.GUID = VornNetWire::ReadGUID(Reader);
		Reader << Sub.Flags;
		if (Reader.IsError() || !Sub.GUID.IsValid() || Sub.Flags > SubobjectRemoved) return false;
		if (Sub.Flags == SubobjectRemoved) continue;
		if (Sub.Flags == SubobjectOpen)
		{
			FString SubClassName;
			Reader << SubClassName << Sub.Name;
			Sub.Class = UClass::FindClass(SubClassName);
			if (Reader.IsError() || !Sub.Class || Sub.Class->IsAbstract() || Sub.Class->IsChildOf(AActor::StaticClass()) || Sub.Name.IsNone())
				return false;
			Sub.Layout = FRepLayout::GetForClass(Sub.Class);
		}
		else
		{
			// A block with flags 0 has neither class nor name. Its layout comes from the record
			// made when the subobject was opened, and without that record its fields cannot be
			// read.
			auto Known = std::find_if(Record.Subobjects.begin(), Record.Subobjects.end(), [&](const FClientSubobject& S) { return S.GUID == Sub.GUID; });
			if (Known == Record.Subobjects.end()) return false;
			Sub.Layout = Known->Layout;
		}
		if (!Sub.Layout || !ReadFieldBlock(Reader, *Sub.Layout, SubFields[i])) return false;
	}

	// The basis follows the stream even while the copy is gone: later deltas build on it.
	if (bMoved)
	{
		Record.MovementBasis = Movement;
		Record.bHasMovementBasis = true;
	}
	AActor* Actor = Record.Actor.Get();
	// The whole message has been checked by now. A copy that went away on this side is no error,
	// since the server may go on sending until it closes the channel.
	if (!Actor) return true;
	if (bRoleChanged)
	{
		Actor->SetRole(static_cast<ENetRole>(RoleByte));
		ClientCheckLocalController(Actor);
	}
	TArray<FPendingNotify> Notifies;
	ApplyFields(Actor, *Record.Layout, Fields, Notifies);
	TArray<FNetworkGUID> Opened;
	for (uint32 i = 0; i < NumSubobjects; ++i)
	{
		FStagedSubobject& Staged = Subobjects[i];
		if (Staged.Flags == SubobjectRemoved)
		{
			auto Known = std::find_if(Record.Subobjects.begin(), Record.Subobjects.end(), [&](const FClientSubobject& S) { return S.GUID == Staged.GUID; });
			if (Known == Record.Subobjects.end()) continue;
			// Only an object that OpenClientSubobject made is destroyed. One that the copy had by
			// itself merely loses its network id and stays.
			if (Known->bCreatedByNet)
			{
				if (UActorComponent* Component = Cast<UActorComponent>(Known->Object.Get()))
					Component->DestroyComponent();
				else if (UObject* Object = Known->Object.Get())
					Object->MarkAsGarbage();
			}
			UnregisterGUID(Known->GUID);
			Record.Subobjects.erase(Known);
			continue;
		}
		UObject* Sub = nullptr;
		if (Staged.Flags == SubobjectOpen)
		{
			if (GetObjectFromGUID(Staged.GUID)) continue;
			Sub = OpenClientSubobject(Actor, Record, Staged.GUID, Staged.Name, Staged.Class, Staged.Layout);
			if (!Sub) continue;
			Opened.push_back(Staged.GUID);
		}
		else
		{
			Sub = GetObjectFromGUID(Staged.GUID);
		}
		if (Sub) ApplyFields(Sub, *Staged.Layout, SubFields[i], Notifies);
	}
	// This reads the actor's replicated movement, so it has to come after ApplyFields has set it.
	if (bMoved) ClientNoteMovement(Actor, false);
	RunNotifies(Notifies);
	for (FNetworkGUID Sub : Opened) ResolveReferencesTo(Sub);
	return true;
}

bool UNetDriver::ClientHandleActorClose(FNetReader& Reader)
{
	const FNetworkGUID GUID = VornNetWire::ReadGUID(Reader);
	uint8 Reason = 0;
	Reader << Reason;
	// The reason is only checked for its range; the copy is destroyed whichever one it is.
	if (Reader.IsError() || Reason > static_cast<uint8>(VornNetProtocol::ECloseReason::NotRelevant)) return false;
	if (!ClientActors.count(GUID)) return false;
	ForgetClientActor(GUID, true);
	return true;
}

// The record leaves the map before the actor is destroyed, so a nested call for the same id finds
// nothing and returns. With bDestroyCopy false the actor is left alone and only the driver's
// knowledge of it goes.
void UNetDriver::ForgetClientActor(FNetworkGUID GUID, bool bDestroyCopy)
{
	auto It = ClientActors.find(GUID);
	if (It == ClientActors.end()) return;
	FClientActor Record = std::move(It->second);
	ClientActors.erase(It);
	for (const FClientSubobject& Sub : Record.Subobjects) UnregisterGUID(Sub.GUID);
	UnregisterGUID(GUID);
	Smoothing.erase(GUID);
	AActor* Actor = Record.Actor.Get();
	if (Actor && LocalController.Get() == Actor) LocalController.Reset();
	if (bDestroyCopy && Actor && !Actor->IsActorBeingDestroyed()) Actor->Destroy(true);
}

void UNetDriver::ClientResetActors(bool bDestroyCopies)
{
	// The ids are copied out because ForgetClientActor erases from the map.
	TArray<FNetworkGUID> GUIDs;
	for (const auto& [GUID, Record] : ClientActors) GUIDs.push_back(GUID);
	for (FNetworkGUID GUID : GUIDs) ForgetClientActor(GUID, bDestroyCopies);
	ReferenceFields.clear();
	Smoothing.clear();
	LocalController.Reset();
}

// Has to run after SetRole, because the role decides. A controller that is already held in
// LocalController is not announced again. With no handler set, the controller gets the server
// connection as its player, unless it has one.
void UNetDriver::ClientCheckLocalController(AActor* Actor)
{
	APlayerController* Controller = Cast<APlayerController>(Actor);
	if (!Controller || Controller->GetLocalRole() != ROLE_AutonomousProxy || LocalController.Get() == Controller) return;
	LocalController = Controller;
	if (OnLocalControllerArrived)
		OnLocalControllerArrived(Controller);
	else if (!Controller->GetPlayer())
		Controller->SetPlayer(ServerConnection);
}

// Movement ----------------------------------------------------------------------------------------

void UNetDriver::ClientNoteMovement(AActor* Actor, bool bSnap)
{
	// The field only comes for actors that replicate movement (the copy's own flag is not sent).
	if (Actor->GetLocalRole() != ROLE_SimulatedProxy) return;
	const FNetworkGUID GUID = GetGUIDForObject(Actor);
	if (!GUID.IsValid()) return;
	const FRepMovement& Movement = Actor->GetReplicatedMovement();
	if (bSnap)
	{
		// A fresh copy stands where the open message put it, which is where the movement says.
		Smoothing.erase(GUID);
		return;
	}
	if (FVector::Dist(Actor->GetActorLocation(), Movement.Location) > TeleportDistance)
	{
		// At a distance of 1200 the copy is moved at once. If it stands still that is all; a
		// moving one goes on to get an entry below, so that it keeps gliding from its new place.
		Actor->SetActorLocationAndRotation(Movement.Location, Movement.Rotation);
		Smoothing.erase(GUID);
		if (Movement.LinearVelocity.IsNearlyZero()) return;
	}
	Smoothing[GUID] = FMovementSmoothing{Actor, Movement.Location, Movement.Rotation, Movement.LinearVelocity, ElapsedTime};
}

void UNetDriver::ClientTickSmoothing(float DeltaSeconds)
{
	if (Smoothing.empty() || DeltaSeconds <= 0.f) return;
	// The exponential makes the closing speed independent of the frame rate: at 60 frames a second
	// Alpha is 1 - e^-0.2, about 0.18, and two frames of half the length cover the same share as
	// one whole frame.
	const double Alpha = 1.0 - std::exp(-SmoothingSpeed * DeltaSeconds);
	// Entries are erased after the loop, since erasing them inside it would break the walk over
	// the map.
	TArray<FNetworkGUID> Done;
	for (auto& [GUID, Entry] : Smoothing)
	{
		AActor* Actor = Entry.Actor.Get();
		if (!Actor || Actor->GetLocalRole() != ROLE_SimulatedProxy)
		{
			Done.push_back(GUID);
			continue;
		}
		const double Age = std::min(ElapsedTime - Entry.ReceiveTime, MaxExtrapolationSeconds);
		const FVector Predicted = Entry.TargetLocation + Entry.Velocity * Age;
		const FVector Current = Actor->GetActorLocation();
		const FVector NewLocation = Current + (Predicted - Current) * Alpha;
		const FQuat NewRotation = FQuat::Slerp(Actor->GetActorQuat(), Entry.TargetRotation.Quaternion(), Alpha);
		// Only a copy without velocity can settle. It is then put exactly on the target, as the
		// glide alone would only come ever closer to it.
		const bool bSettled = Entry.Velocity.IsNearlyZero() && FVector::Dist(NewLocation, Predicted) < 0.05 &&
			NewRotation.Rotator().Equals(Entry.TargetRotation, 0.05);
		if (bSettled)
		{
			Actor->SetActorLocationAndRotation(Entry.TargetLocation, Entry.TargetRotation);
			Done.push_back(GUID);
			continue;
		}
		Actor->SetActorLocation(NewLocation);
		Actor->SetActorRotation(NewRotation);
	}
	for (FNetworkGUID GUID : Done) Smoothing.erase(GUID);
}

// Uses the part of that name and class which the copy already has, or makes one. Whether it was
// made goes into the record, because a later removal depends on it. On null nothing has been
// registered or recorded.
UObject* UNetDriver::OpenClientSubobject(AActor* Actor, FClientActor& Record, FNetworkGUID GUID, FName Name, UClass* Class, const FRepLayout* Layout)
{
	UObject* Sub = FindSubobjectByName(Actor, Name, Class);
	bool bCreated = false;
	if (!Sub)
	{
		Sub = NewObjectOfClass(Actor, Class, Name);
		bCreated = Sub != nullptr;
		if (UActorComponent* Component = Cast<UActorComponent>(Sub)) Component->RegisterComponent();
	}
	if (!Sub) return nullptr;
	RegisterGUID(GUID, Sub);
	Record.Subobjects.push_back({GUID, Sub, Layout, bCreated});
	return Sub;
}
