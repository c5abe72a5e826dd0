#pragma once
// Handles to objects that read null once the object is destroyed (or destruction was requested), so a
// stored reference never dangles. TObjectPtr is the same handle with pointer-like use.
#include "Engine/Core/Archive.h"
#include "Engine/Object/Object.h"

class FWeakObjectPtr
{
public:
	FWeakObjectPtr() = default;
	FWeakObjectPtr(const UObject* Object) { *this = Object; }
	FWeakObjectPtr& operator=(const UObject* Object)
	{
		Index = Object ? Object->GetUniqueID() : 0;
		Serial = Object ? Object->GetSerialNumber() : 0;
		return *this;
	}
	UObject* Get() const { return FUObjectArray::Resolve(Index, Serial); }
	bool IsValid() const { return Get() != nullptr; }
	// The address to fetch ahead of a read through this handle; possibly stale, never to be read.
	const void* PeekForPrefetch() const { return Serial ? FUObjectArray::PeekForPrefetch(Index) : nullptr; }
	// True when it was set to an object that is now gone.
	bool IsStale() const { return Serial != 0 && Get() == nullptr; }
	void Reset() { Index = Serial = 0; }
	bool operator==(const FWeakObjectPtr& O) const { return Index == O.Index && Serial == O.Serial; }
	bool operator!=(const FWeakObjectPtr& O) const { return !(*this == O); }
	size_t GetHash() const { return (size_t(Index) << 32) ^ Serial; }

private:
	uint32 Index = 0;
	uint32 Serial = 0;
};

template <class T> class TWeakObjectPtr
{
public:
	TWeakObjectPtr() = default;
	TWeakObjectPtr(std::nullptr_t) {}
	template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>> TWeakObjectPtr(U* Object) : Weak(static_cast<const T*>(Object)) {}
	template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>> TWeakObjectPtr(const TWeakObjectPtr<U>& O) : Weak(O.Get()) {}

	T* Get() const { return static_cast<T*>(Weak.Get()); }
	T* operator->() const { return Get(); }
	T& operator*() const { return *Get(); }
	bool IsValid() const { return Weak.IsValid(); }
	const void* PeekForPrefetch() const { return Weak.PeekForPrefetch(); }
	bool IsStale() const { return Weak.IsStale(); }
	explicit operator bool() const { return IsValid(); }
	void Reset() { Weak.Reset(); }
	bool operator==(const TWeakObjectPtr& O) const { return Weak == O.Weak; }
	bool operator!=(const TWeakObjectPtr& O) const { return Weak != O.Weak; }
	bool operator==(const T* O) const { return Get() == O; }
	bool operator!=(const T* O) const { return Get() != O; }
	size_t GetHash() const { return Weak.GetHash(); }

private:
	FWeakObjectPtr Weak;
};

template <class T> class TObjectPtr
{
public:
	TObjectPtr() = default;
	TObjectPtr(std::nullptr_t) {}
	template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>> TObjectPtr(U* Object) : Weak(static_cast<const T*>(Object)) {}
	template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>> TObjectPtr(const TObjectPtr<U>& O) : Weak(O.Get()) {}

	T* Get() const { return static_cast<T*>(Weak.Get()); }
	const void* PeekForPrefetch() const { return Weak.PeekForPrefetch(); }
	operator T*() const { return Get(); }
	T* operator->() const { return Get(); }
	T& operator*() const { return *Get(); }
	explicit operator bool() const { return Get() != nullptr; }
	// Comparisons go through the conversion to T* (a member == would be ambiguous with it).

private:
	FWeakObjectPtr Weak;
};

template <class T> struct std::hash<TWeakObjectPtr<T>>
{
	size_t operator()(const TWeakObjectPtr<T>& P) const noexcept { return P.GetHash(); }
};

// A class reference restricted to T and its subclasses.
template <class T> class TSubclassOf
{
public:
	TSubclassOf() = default;
	TSubclassOf(UClass* InClass) : Class(InClass && InClass->IsChildOf(T::StaticClass()) ? InClass : nullptr) {}
	UClass* Get() const { return Class; }
	operator UClass*() const { return Class; }
	UClass* operator->() const { return Class; }
	explicit operator bool() const { return Class != nullptr; }
	const T* GetDefaultObject() const { return Class ? static_cast<const T*>(Class->GetDefaultObject()) : nullptr; }

private:
	UClass* Class = nullptr;
};

// Object references travel through the archive's object form (network ids on the wire); a loaded
// object of the wrong class reads as null.
template <class T> FArchive& operator<<(FArchive& Ar, TObjectPtr<T>& Ref)
{
	UObject* Object = Ref.Get();
	Ar.SerializeObject(Object);
	if (Ar.IsLoading()) Ref = Cast<T>(Object);
	return Ar;
}
template <class T> FArchive& operator<<(FArchive& Ar, TWeakObjectPtr<T>& Ref)
{
	UObject* Object = Ref.Get();
	Ar.SerializeObject(Object);
	if (Ar.IsLoading()) Ref = Cast<T>(Object);
	return Ar;
}
