#pragma once
// Byte archives: one symmetric operator<< writes or reads the same fields in the same order. Readers
// never trust their input: lengths are bounded and a short or malformed buffer sets the error flag and
// yields zeroed values instead of reading past the end.
#include "Engine/Core/Math.h"
#include "Engine/Core/Name.h"
#include "Engine/Core/SoftObjectPath.h"

#include <type_traits>

class UObject;

class FArchive
{
public:
	virtual ~FArchive() = default;
	bool IsLoading() const { return bLoading; }
	bool IsSaving() const { return !bLoading; }
	bool IsError() const { return bError; }
	void SetError() { bError = true; }

	// Raw bytes in or out. A reader that runs short sets the error and zero-fills Data.
	virtual void Serialize(void* Data, int64 Num) = 0;
	// Object references; the default form cannot carry them and writes or reads null. Network archives
	// override this with network ids.
	virtual void SerializeObject(UObject*& Object);

	// Variable-length unsigned integer (7 bits a byte).
	void SerializeIntPacked(uint32& Value);
	// Longest string or array a reader accepts.
	static constexpr uint32 MaxStringLength = 64 * 1024;
	static constexpr uint32 MaxArrayNum = 64 * 1024;

protected:
	explicit FArchive(bool bInLoading) : bLoading(bInLoading) {}

private:
	bool bLoading;
	bool bError = false;
};

class FMemoryWriter : public FArchive
{
public:
	explicit FMemoryWriter(TArray<uint8>& InBytes) : FArchive(false), Bytes(InBytes) {}
	void Serialize(void* Data, int64 Num) override;

private:
	TArray<uint8>& Bytes;
};

class FMemoryReader : public FArchive
{
public:
	FMemoryReader(const uint8* InData, int64 InNum) : FArchive(true), Data(InData), Num(InNum) {}
	explicit FMemoryReader(const TArray<uint8>& InBytes) : FMemoryReader(InBytes.data(), static_cast<int64>(InBytes.size())) {}
	void Serialize(void* Out, int64 Count) override;
	int64 Tell() const { return Pos; }
	int64 TotalSize() const { return Num; }
	int64 Remaining() const { return Num - Pos; }
	bool AtEnd() const { return Pos >= Num; }
	// The unread bytes from here on.
	const uint8* GetCurrent() const { return Data + Pos; }
	// Steps over Count bytes; a short buffer sets the error.
	void Skip(int64 Count);

private:
	const uint8* Data;
	int64 Num;
	int64 Pos = 0;
};

template <class T> requires std::is_arithmetic_v<T> FArchive& operator<<(FArchive& Ar, T& Value)
{
	Ar.Serialize(&Value, sizeof(T));
	return Ar;
}
template <class E> requires std::is_enum_v<E> FArchive& operator<<(FArchive& Ar, E& Value)
{
	std::underlying_type_t<E> Raw = static_cast<std::underlying_type_t<E>>(Value);
	Ar << Raw;
	Value = static_cast<E>(Raw);
	return Ar;
}
FArchive& operator<<(FArchive& Ar, bool& Value);
FArchive& operator<<(FArchive& Ar, FString& Value);
FArchive& operator<<(FArchive& Ar, FName& Value);
FArchive& operator<<(FArchive& Ar, FVector& Value);
FArchive& operator<<(FArchive& Ar, FVector2D& Value);
FArchive& operator<<(FArchive& Ar, FRotator& Value);
FArchive& operator<<(FArchive& Ar, FQuat& Value);
FArchive& operator<<(FArchive& Ar, FTransform& Value);
FArchive& operator<<(FArchive& Ar, FLinearColor& Value);
FArchive& operator<<(FArchive& Ar, FColor& Value);
// As its path text; a loaded text that is not an asset path reads as null and marks the archive failed.
FArchive& operator<<(FArchive& Ar, FSoftObjectPath& Value);

// Records with `void Serialize(FArchive& Ar)`.
template <class T> requires requires(T& V, FArchive& A) { V.Serialize(A); } FArchive& operator<<(FArchive& Ar, T& Value)
{
	Value.Serialize(Ar);
	return Ar;
}

template <class T> FArchive& operator<<(FArchive& Ar, std::vector<T>& Array)
{
	uint32 Count = static_cast<uint32>(Array.size());
	Ar.SerializeIntPacked(Count);
	if (Ar.IsLoading())
	{
		if (Count > FArchive::MaxArrayNum) { Ar.SetError(); Array.clear(); return Ar; }
		Array.clear();
		Array.resize(Count);
	}
	for (uint32 i = 0; i < Count && !Ar.IsError(); ++i)
	{
		if constexpr (std::is_same_v<T, bool>)
		{
			bool B = Array[i];
			Ar << B;
			Array[i] = B;
		}
		else
			Ar << Array[i];
	}
	if (Ar.IsError() && Ar.IsLoading()) Array.clear();
	return Ar;
}
