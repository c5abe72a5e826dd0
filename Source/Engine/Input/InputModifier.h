/*
 * One struct carries the settings of all the modifier types, and Type decides which of them Apply
 * reads. The static factories set Type and the fields that belong to it and leave the rest at
 * their defaults.
 */
#pragma once
// Changes a mapped key's value before it reaches its action: negate axes, swap axes, scale.
#include "Engine/Core/Math.h"

// The letters name the source axes in output order: ZXY turns (1, 2, 3) into (3, 1, 2).
enum class EInputAxisSwizzle : uint8
{
	YXZ,
	ZYX,
	XZY,
	YZX,
	ZXY,
};

enum class EInputModifierType : uint8
{
	Negate,
	SwizzleAxis,
	Scale,
};

struct FInputModifier
{
	// A default-constructed modifier is not neutral: it negates all three axes.
	EInputModifierType Type = EInputModifierType::Negate;
	bool bX = true, bY = true, bZ = true;        // Negate: which axes
	EInputAxisSwizzle Order = EInputAxisSwizzle::YXZ; // SwizzleAxis
	FVector Scalar = FVector(1, 1, 1);           // Scale

	static FInputModifier Negate(bool bInX = true, bool bInY = true, bool bInZ = true)
	{
		FInputModifier M;
		M.Type = EInputModifierType::Negate;
		M.bX = bInX;
		M.bY = bInY;
		M.bZ = bInZ;
		return M;
	}
	static FInputModifier SwizzleAxis(EInputAxisSwizzle InOrder = EInputAxisSwizzle::YXZ)
	{
		FInputModifier M;
		M.Type = EInputModifierType::SwizzleAxis;
		M.Order = InOrder;
		return M;
	}
	static FInputModifier Scale(const FVector& InScalar)
	{
		FInputModifier M;
		M.Type = EInputModifierType::Scale;
		M.Scalar = InScalar;
		return M;
	}

	FVector Apply(const FVector& V) const
	{
		switch (Type)
		{
		case EInputModifierType::Negate: return FVector(bX ? -V.X : V.X, bY ? -V.Y : V.Y, bZ ? -V.Z : V.Z);
		case EInputModifierType::Scale: return V * Scalar;
		case EInputModifierType::SwizzleAxis:
			switch (Order)
			{
			case EInputAxisSwizzle::YXZ: return FVector(V.Y, V.X, V.Z);
			case EInputAxisSwizzle::ZYX: return FVector(V.Z, V.Y, V.X);
			case EInputAxisSwizzle::XZY: return FVector(V.X, V.Z, V.Y);
			case EInputAxisSwizzle::YZX: return FVector(V.Y, V.Z, V.X);
			case EInputAxisSwizzle::ZXY: return FVector(V.Z, V.X, V.Y);
			}
		}
		// Reached only when Type or Order holds a value outside its enumerators; the input then
		// passes through unchanged.
		return V;
	}
};
