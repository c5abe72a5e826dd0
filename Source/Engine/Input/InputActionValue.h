/*
 * Stores each kind of action value in one vector beside a type tag. The constructors fill the
 * leading components and leave the others zero, and the Get specializations read them back in the
 * form the caller asks for, without checking the tag.
 */
#pragma once
// The value an input action carries this frame: a flag, one axis or two axes.
#include "Engine/Core/Math.h"

enum class EInputActionValueType : uint8
{
	Boolean,
	Axis1D,
	Axis2D,
};

struct FInputActionValue
{
	FInputActionValue() = default;
	// Keeps only the components the type has; a boolean is 1 or 0.
	FInputActionValue(EInputActionValueType InType, const FVector& InValue);
	explicit FInputActionValue(bool bValue) : Type(EInputActionValueType::Boolean), Value(bValue ? 1.0 : 0.0, 0, 0) {}
	explicit FInputActionValue(double InValue) : Type(EInputActionValueType::Axis1D), Value(InValue, 0, 0) {}
	explicit FInputActionValue(const FVector2D& InValue) : Type(EInputActionValueType::Axis2D), Value(InValue.X, InValue.Y, 0) {}

	EInputActionValueType GetValueType() const { return Type; }
	double GetMagnitude() const { return Value.Size(); }
	// Compares squares to spare the root: (3, 4, 0) gives 25 and passes for tolerances up to 5.
	bool IsNonZero(double Tolerance = FMath::KindaSmallNumber) const { return Value.SizeSquared() >= Tolerance * Tolerance; }
	const FVector& GetRaw() const { return Value; }

	// Has no general body, so only the types specialized below can be used.
	template <class T> T Get() const;

	// The type counts too: a Boolean 1 and an Axis1D 1 are not equal.
	bool operator==(const FInputActionValue& O) const { return Type == O.Type && Value == O.Value; }
	bool operator!=(const FInputActionValue& O) const { return !(*this == O); }

private:
	EInputActionValueType Type = EInputActionValueType::Boolean;
	FVector Value;
};

// True for an axis moved either way, as the sign is lost in the square.
template <> inline bool FInputActionValue::Get<bool>() const { return IsNonZero(); }
template <> inline float FInputActionValue::Get<float>() const { return float(Value.X); }
template <> inline double FInputActionValue::Get<double>() const { return Value.X; }
template <> inline FVector2D FInputActionValue::Get<FVector2D>() const { return FVector2D(Value.X, Value.Y); }
template <> inline FVector FInputActionValue::Get<FVector>() const { return Value; }
