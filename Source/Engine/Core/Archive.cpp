/*
 * Turns values into bytes and back through the archive's raw Serialize, which the memory writer
 * appends to an array and the memory reader copies out of a bounded buffer. Larger types are built
 * from smaller ones, so their field order is the byte format. Errors stick: once a read fails, the
 * reader jumps to its end and further reads yield zeros, which lets callers check IsError once
 * after a group of fields.
 */
#include "Engine/Core/Archive.h"

#include <cstring>

void FArchive::SerializeObject(UObject*& Object)
{
	// No bytes pass in either direction; saving leaves Object as it is.
	if (IsLoading()) Object = nullptr;
}

void FArchive::SerializeIntPacked(uint32& Value)
{
	if (IsSaving())
	{
		uint32 V = Value;
		// Low seven bits go first, and the high bit says more follow: 300 becomes 0xAC 0x02. The
		// loop runs before it tests, so 0 still writes one byte.
		do
		{
			uint8 Byte = static_cast<uint8>(V & 0x7f);
			V >>= 7;
			if (V) Byte |= 0x80;
			Serialize(&Byte, 1);
		} while (V);
		return;
	}
	uint32 Result = 0;
	// Shifts 0 to 28 allow five bytes, enough for 32 bits.
	for (int32 Shift = 0; Shift < 35; Shift += 7)
	{
		uint8 Byte = 0;
		Serialize(&Byte, 1);
		if (IsError()) { Value = 0; return; }
		Result |= static_cast<uint32>(Byte & 0x7f) << Shift;
		if (!(Byte & 0x80)) { Value = Result; return; }
	}
	SetError(); // more than five bytes: not a 32-bit number
	Value = 0;
}

void FMemoryWriter::Serialize(void* Data, int64 Num)
{
	if (Num <= 0) return;
	const uint8* Src = static_cast<const uint8*>(Data);
	Bytes.insert(Bytes.end(), Src, Src + Num);
}

void FMemoryReader::Serialize(void* Out, int64 Count)
{
	if (Count <= 0) return;
	// Compared with what remains, since Pos + Count could overflow for a huge Count.
	if (IsError() || Count > Num - Pos)
	{
		SetError();
		std::memset(Out, 0, static_cast<size_t>(Count));
		Pos = Num;
		return;
	}
	std::memcpy(Out, Data + Pos, static_cast<size_t>(Count));
	Pos += Count;
}

void FMemoryReader::Skip(int64 Count)
{
	if (Count < 0 || IsError() || Count > Num - Pos)
	{
		SetError();
		Pos = Num;
		return;
	}
	Pos += Count;
}

FArchive& operator<<(FArchive& Ar, bool& Value)
{
	uint8 B = Value ? 1 : 0;
	Ar << B;
	if (Ar.IsLoading())
	{
		// Only 0 and 1 are valid; any other byte fails the archive and reads as false.
		if (B > 1) Ar.SetError();
		Value = B == 1;
	}
	return Ar;
}

FArchive& operator<<(FArchive& Ar, FString& Value)
{
	uint32 Len = static_cast<uint32>(Value.size());
	Ar.SerializeIntPacked(Len);
	if (Ar.IsLoading())
	{
		// Checked before the string is sized, so a corrupt length cannot cause a huge allocation.
		if (Len > FArchive::MaxStringLength) { Ar.SetError(); Value.clear(); return Ar; }
		Value.assign(Len, '\0');
	}
	if (Len) Ar.Serialize(Value.data(), Len);
	// A short read would otherwise leave a string of Len zero characters.
	if (Ar.IsLoading() && Ar.IsError()) Value.clear();
	return Ar;
}

FArchive& operator<<(FArchive& Ar, FName& Value)
{
	// On the wire a name is its whole text, so both ends need not share a table.
	FString Text = Ar.IsSaving() ? Value.GetPlainString() : FString();
	Ar << Text;
	if (Ar.IsLoading()) Value = Ar.IsError() ? FName() : FName(Text);
	return Ar;
}

FArchive& operator<<(FArchive& Ar, FVector& V) { return Ar << V.X << V.Y << V.Z; }
FArchive& operator<<(FArchive& Ar, FVector2D& V) { return Ar << V.X << V.Y; }
FArchive& operator<<(FArchive& Ar, FRotator& R) { return Ar << R.Pitch << R.Yaw << R.Roll; }
FArchive& operator<<(FArchive& Ar, FQuat& Q) { return Ar << Q.X << Q.Y << Q.Z << Q.W; }
// Rotation goes before translation here; changing the order makes existing data unreadable.
FArchive& operator<<(FArchive& Ar, FTransform& T) { return Ar << T.Rotation << T.Translation << T.Scale3D; }
FArchive& operator<<(FArchive& Ar, FLinearColor& C) { return Ar << C.R << C.G << C.B << C.A; }
FArchive& operator<<(FArchive& Ar, FColor& C) { return Ar << C.R << C.G << C.B << C.A; }

FArchive& operator<<(FArchive& Ar, FSoftObjectPath& Value)
{
	FString Text = Ar.IsSaving() ? Value.ToString() : FString();
	Ar << Text;
	if (!Ar.IsLoading()) return Ar;
	FString Error;
	if (Ar.IsError() || !Value.ImportConfigText(Text, Error))
	{
		Value.Reset();
		Ar.SetError();
	}
	return Ar;
}
