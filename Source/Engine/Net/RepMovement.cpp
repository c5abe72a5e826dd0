/*
 * Turns movement into the wire's integers and back, and writes those integers as a masked absolute
 * state or a delta. Sending goes through Quantize and WriteQuantized, receiving through
 * ReadQuantized and FromQuantized. A delta restores the state only if the reader's basis equals
 * the writer's. Differences wrap instead of saturating, so adding them back gives the exact
 * integers.
 */
#include "Engine/Net/RepMovement.h"

#include <cmath>

namespace
{
	constexpr double PositionScale = 10.0;
	constexpr uint8 DeltaBit = 0x80;
	constexpr uint8 VelocityBit = 0x40;

	int32 PackPosition(double Value)
	{
		if (!std::isfinite(Value)) return 0;
		// 12.34 becomes 123 and reads back as 12.3. The clamp keeps the cast within int32, and
		// non-finite input has already become 0.
		return static_cast<int32>(FMath::Clamp(std::round(Value * PositionScale), -2147483647.0, 2147483647.0));
	}

	uint16 PackAxis(double Degrees)
	{
		if (!std::isfinite(Degrees)) return 0;
		double Wrapped = std::fmod(Degrees, 360.0);
		if (Wrapped < 0.0) Wrapped += 360.0;
		// -90 wraps to 270 and packs to 49152. An angle just under 360 can round up to 65536,
		// which the mask turns into 0, the same direction.
		return static_cast<uint16>(static_cast<int32>(std::round(Wrapped * 65536.0 / 360.0)) & 0xffff);
	}

	double UnpackAxis(uint16 Packed)
	{
		double Degrees = Packed * 360.0 / 65536.0;
		// Angles come back in (-180, 180], so 49152 gives 270 and then -90.
		return Degrees > 180.0 ? Degrees - 360.0 : Degrees;
	}

	// Sign in the lowest bit, then 7 bits a byte. Differences wrap in 32 bits, so any pair of values has one.
	void WriteSigned(FArchive& Ar, int32 Value)
	{
		// The shift by 31 is all ones for a negative value, so 0, -1, 1, -2 become 0, 1, 2, 3.
		uint32 Packed = (static_cast<uint32>(Value) << 1) ^ static_cast<uint32>(Value >> 31);
		Ar.SerializeIntPacked(Packed);
	}

	int32 ReadSigned(FArchive& Ar)
	{
		uint32 Packed = 0;
		Ar.SerializeIntPacked(Packed);
		// Undoes WriteSigned: 3 gives 1 with all bits flipped, which is -2.
		return static_cast<int32>((Packed >> 1) ^ (0u - (Packed & 1u)));
	}

	int32 WrapSub(int32 A, int32 B) { return static_cast<int32>(static_cast<uint32>(A) - static_cast<uint32>(B)); }
	int32 WrapAdd(int32 A, int32 B) { return static_cast<int32>(static_cast<uint32>(A) + static_cast<uint32>(B)); }
	// The 16-bit cast picks the shorter way round: from 65000 to 100 is +636, not -64900.
	int32 AxisDelta(uint16 A, uint16 B) { return static_cast<int16>(static_cast<uint16>(A - B)); }
}

FRepMovementQuantized FRepMovement::Quantize() const
{
	FRepMovementQuantized Q;
	Q.Location[0] = PackPosition(Location.X);
	Q.Location[1] = PackPosition(Location.Y);
	Q.Location[2] = PackPosition(Location.Z);
	Q.Rotation[0] = PackAxis(Rotation.Pitch);
	Q.Rotation[1] = PackAxis(Rotation.Yaw);
	Q.Rotation[2] = PackAxis(Rotation.Roll);
	Q.Velocity[0] = PackPosition(LinearVelocity.X);
	Q.Velocity[1] = PackPosition(LinearVelocity.Y);
	Q.Velocity[2] = PackPosition(LinearVelocity.Z);
	return Q;
}

FRepMovement FRepMovement::FromQuantized(const FRepMovementQuantized& Q)
{
	FRepMovement Result;
	Result.Location = FVector(Q.Location[0] / PositionScale, Q.Location[1] / PositionScale, Q.Location[2] / PositionScale);
	Result.Rotation = FRotator(UnpackAxis(Q.Rotation[0]), UnpackAxis(Q.Rotation[1]), UnpackAxis(Q.Rotation[2]));
	Result.LinearVelocity = FVector(Q.Velocity[0] / PositionScale, Q.Velocity[1] / PositionScale, Q.Velocity[2] / PositionScale);
	return Result;
}

void FRepMovement::WriteQuantized(FArchive& Ar, const FRepMovementQuantized& State, const FRepMovementQuantized* Basis)
{
	static const FRepMovementQuantized Zero;
	const FRepMovementQuantized& From = Basis ? *Basis : Zero;
	// Bits 0 to 2 name location axes and bits 3 to 5 rotation axes, while one bit covers all three
	// velocity components. An unchanged state with a basis costs just this byte.
	uint8 Mask = Basis ? DeltaBit : 0;
	for (int32 i = 0; i < 3; ++i)
	{
		if (State.Location[i] != From.Location[i]) Mask |= static_cast<uint8>(1 << i);
		if (State.Rotation[i] != From.Rotation[i]) Mask |= static_cast<uint8>(1 << (i + 3));
		if (State.Velocity[i] != From.Velocity[i]) Mask |= VelocityBit;
	}
	Ar << Mask;
	for (int32 i = 0; i < 3; ++i)
		if (Mask & (1 << i)) WriteSigned(Ar, WrapSub(State.Location[i], From.Location[i]));
	for (int32 i = 0; i < 3; ++i)
		if (Mask & (1 << (i + 3))) WriteSigned(Ar, AxisDelta(State.Rotation[i], From.Rotation[i]));
	if (Mask & VelocityBit)
		for (int32 i = 0; i < 3; ++i) WriteSigned(Ar, WrapSub(State.Velocity[i], From.Velocity[i]));
}

bool FRepMovement::ReadQuantized(FArchive& Ar, FRepMovementQuantized& Out, const FRepMovementQuantized* Basis)
{
	uint8 Mask = 0;
	Ar << Mask;
	if (Ar.IsError()) return false;
	const bool bDelta = (Mask & DeltaBit) != 0;
	if (bDelta && !Basis)
	{
		Ar.SetError();
		return false;
	}
	static const FRepMovementQuantized Zero;
	const FRepMovementQuantized& From = bDelta ? *Basis : Zero;
	// Components missing from the mask keep the basis value, or zero in the absolute form.
	FRepMovementQuantized Result = From;
	for (int32 i = 0; i < 3; ++i)
		if (Mask & (1 << i)) Result.Location[i] = WrapAdd(From.Location[i], ReadSigned(Ar));
	for (int32 i = 0; i < 3; ++i)
		if (Mask & (1 << (i + 3)))
		{
			const int32 Delta = ReadSigned(Ar);
			// AxisDelta yields only 16-bit differences, so a larger one means malformed data.
			if (Delta < -32768 || Delta > 32767)
			{
				Ar.SetError();
				return false;
			}
			Result.Rotation[i] = static_cast<uint16>(From.Rotation[i] + Delta);
		}
	if (Mask & VelocityBit)
		for (int32 i = 0; i < 3; ++i) Result.Velocity[i] = WrapAdd(From.Velocity[i], ReadSigned(Ar));
	// Catches a failure in any of the packed reads above; Out is written only after all of them
	// succeed.
	if (Ar.IsError()) return false;
	Out = Result;
	return true;
}

void FRepMovement::Serialize(FArchive& Ar)
{
	if (Ar.IsLoading())
	{
		FRepMovementQuantized Q;
		// A failed read leaves this movement as it was.
		if (ReadQuantized(Ar, Q, nullptr)) *this = FromQuantized(Q);
		return;
	}
	WriteQuantized(Ar, Quantize(), nullptr);
}

FRepMovement FRepMovement::Quantized() const
{
	return FromQuantized(Quantize());
}

bool FRepMovement::operator==(const FRepMovement& Other) const
{
	return Quantize() == Other.Quantize();
}
