#pragma once
// The replicated fields of one class in a fixed order that both ends share (a field's position is its id
// on the wire), built once from the class's GetLifetimeReplicatedProps; a shadow of field values; and the
// server's change tracker of one object, so that only changed fields travel.
#include "Engine/Net/LifetimeProperty.h"

class FRepLayout
{
public:
	// The layout of the object's class, built from the object on first use. Null for an object that can
	// describe no fields (neither an actor, a component nor a registered subobject class).
	static const FRepLayout* Get(const UObject* Object);
	// The same from the class default object (a receiver that has no instance yet).
	static const FRepLayout* GetForClass(UClass* Class);

	// Fields for a class whose own list this layer does not write (framework classes): they come before
	// the class's own list, as if an ancestor had listed them.
	using FExtraPropsFunction = void (*)(TArray<FLifetimeProperty>& OutLifetimeProps);
	static void AddClassExtras(UClass* Class, FExtraPropsFunction Function);

	const UClass* GetClass() const { return Class; }
	const TArray<FLifetimeProperty>& GetProperties() const { return Properties; }
	int32 Num() const { return static_cast<int32>(Properties.size()); }
	// INDEX_NONE when the class has no such field.
	int32 FindIndex(FName Name) const;
	// Index of AActor's ReplicatedMovement; INDEX_NONE for non-actors.
	int32 GetMovementIndex() const { return MovementIndex; }

private:
	static const FRepLayout* Build(const UObject* Object);
	const UClass* Class = nullptr;
	TArray<FLifetimeProperty> Properties;
	int32 MovementIndex = INDEX_NONE;
};

class FRepShadowState
{
public:
	explicit FRepShadowState(const FRepLayout& InLayout);
	~FRepShadowState();
	FRepShadowState(const FRepShadowState&) = delete;
	FRepShadowState& operator=(const FRepShadowState&) = delete;

	const FRepLayout& GetLayout() const { return *Layout; }
	bool HasValue(int32 Index) const { return Values[Index] != nullptr; }
	// The object's field differs from what was last stored (or nothing was).
	bool IsDifferent(int32 Index, const UObject* Object) const;
	void Store(int32 Index, const UObject* Object);

private:
	const FRepLayout* Layout;
	TArray<void*> Values;
};

// The server's view of one replicated object's fields, shared by every connection that sees it: what they
// held at the last look and a change count per field. The fields are compared once a frame however many
// connections are sent the object; a connection then sends the fields whose count moved since it last sent
// them (its channel keeps those counts, 0 for never). Movement is left out: it travels on its own path.
class FRepChangeTracker
{
public:
	explicit FRepChangeTracker(const FRepLayout& InLayout) : Latest(InLayout), Versions(InLayout.Num(), 0) {}
	const FRepLayout& GetLayout() const { return Latest.GetLayout(); }
	// Compares the object's fields with the last look; further calls with the same frame number do nothing.
	void Update(const UObject* Object, uint64 Frame);
	uint32 GetVersion(int32 Index) const { return Versions[Index]; }

private:
	FRepShadowState Latest;
	TArray<uint32> Versions;
	uint64 LastFrame = 0;
	bool bLooked = false;
};
