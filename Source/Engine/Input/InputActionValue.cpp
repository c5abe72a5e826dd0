/*
 * Builds a value from a vector by cutting it to what the type can hold: (4, 7, 2) becomes (4, 7,
 * 0) as Axis2D and (1, 0, 0) as Boolean.
 */
#include "Engine/Input/InputActionValue.h"

FInputActionValue::FInputActionValue(EInputActionValueType InType, const FVector& InValue)
	: Type(InType)
{
	switch (InType)
	{
	case EInputActionValueType::Boolean: Value = FVector(InValue.IsNearlyZero() ? 0.0 : 1.0, 0, 0); break;
	case EInputActionValueType::Axis1D: Value = FVector(InValue.X, 0, 0); break;
	case EInputActionValueType::Axis2D: Value = FVector(InValue.X, InValue.Y, 0); break;
	}
}
