#include "Engine/Net/RepMovement.h"

#include <cmath>

namespace
{
	constexpr double PositionScale = 10.0;

	int32 PackPosition(double Value)
	{
		if (!std::isfinite(Value)) return 0;
		return static_cast<int32>(FMath::Clamp(std::round(Value * PositionScale), -2147483647.0, 2147483647.0));
	}

	uint16 PackAxis(double Degrees)
	{
		if (!std::isfinite(Degrees)) return 0;
		double Wrapped = std::fmod(Degrees, 360.0);
		if (Wrapped < 0.0) Wrapped += 360.0;
		return static_cast<uint16>(static_cast<int32>(std::round(Wrapped * 65536.0 / 360.0)) & 0xffff);
	}

	double UnpackAxis(uint16 Packed)
	{
		double Degrees = Packed * 360.0 / 65536.0;
		return Degrees > 180.0 ? Degrees - 360.0 : Degrees;
	}

	// Small magnitudes take few bytes: zig-zag (sign in the lowest bit), then 7 bits a byte.
	void SerializeSigned(FArchive& Ar, int32& Value)
	{
		uint32 Packed = (static_cast<uint32>(Value) << 1) ^ static_cast<uint32>(Value >> 31);
		Ar.SerializeIntPacked(Packed);
		if (Ar.IsLoading()) Value = static_cast<int32>((Packed >> 1) ^ (0u - (Packed & 1u)));
	}

	void SerializeVector(FArchive& Ar, FVector& V)
	{
		int32 X = PackPosition(V.X), Y = PackPosition(V.Y), Z = PackPosition(V.Z);
		SerializeSigned(Ar, X);
		SerializeSigned(Ar, Y);
		SerializeSigned(Ar, Z);
		if (Ar.IsLoading()) V = FVector(X / PositionScale, Y / PositionScale, Z / PositionScale);
	}
}

void FRepMovement::Serialize(FArchive& Ar)
{
	SerializeVector(Ar, Location);
	uint16 Pitch = PackAxis(Rotation.Pitch), Yaw = PackAxis(Rotation.Yaw), Roll = PackAxis(Rotation.Roll);
	Ar << Pitch << Yaw << Roll;
	if (Ar.IsLoading()) Rotation = FRotator(UnpackAxis(Pitch), UnpackAxis(Yaw), UnpackAxis(Roll));
	SerializeVector(Ar, LinearVelocity);
}

FRepMovement FRepMovement::Quantized() const
{
	FRepMovement Result;
	Result.Location = FVector(PackPosition(Location.X) / PositionScale, PackPosition(Location.Y) / PositionScale, PackPosition(Location.Z) / PositionScale);
	Result.Rotation = FRotator(UnpackAxis(PackAxis(Rotation.Pitch)), UnpackAxis(PackAxis(Rotation.Yaw)), UnpackAxis(PackAxis(Rotation.Roll)));
	Result.LinearVelocity = FVector(PackPosition(LinearVelocity.X) / PositionScale, PackPosition(LinearVelocity.Y) / PositionScale,
		PackPosition(LinearVelocity.Z) / PositionScale);
	return Result;
}

bool FRepMovement::operator==(const FRepMovement& Other) const
{
	auto SameVector = [](const FVector& A, const FVector& B) {
		return PackPosition(A.X) == PackPosition(B.X) && PackPosition(A.Y) == PackPosition(B.Y) && PackPosition(A.Z) == PackPosition(B.Z);
	};
	return SameVector(Location, Other.Location) && SameVector(LinearVelocity, Other.LinearVelocity) &&
		PackAxis(Rotation.Pitch) == PackAxis(Other.Rotation.Pitch) && PackAxis(Rotation.Yaw) == PackAxis(Other.Rotation.Yaw) &&
		PackAxis(Rotation.Roll) == PackAxis(Other.Rotation.Roll);
}
