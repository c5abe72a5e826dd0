#pragma once
// Binds input actions to handlers by trigger event. A controller or pawn owns one and pushes it onto
// its player's input subsystem; handlers bound to an object are skipped once that object is gone.
#include "Engine/Input/InputAction.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <functional>

class UInputComponent : public UObject
{
	VORN_CLASS(UInputComponent, UObject)
public:
	// Lower priorities are asked later when several components are pushed.
	int32 Priority = 0;
};

class UEnhancedInputComponent : public UInputComponent
{
	VORN_CLASS(UEnhancedInputComponent, UInputComponent)
public:
	using FActionHandler = std::function<void(const FInputActionInstance&)>;

	struct FActionBinding
	{
		uint32 Handle = 0;
		TObjectPtr<const UInputAction> Action;
		ETriggerEvent TriggerEvent = ETriggerEvent::Triggered;
		FWeakObjectPtr Owner;
		bool bHasOwner = false;
		FActionHandler Handler;
	};

	// Each returns the binding's handle (0 when the action is null).
	uint32 BindActionInstanceLambda(const UInputAction* Action, ETriggerEvent TriggerEvent, FActionHandler Handler);
	uint32 BindActionValueLambda(const UInputAction* Action, ETriggerEvent TriggerEvent, std::function<void(const FInputActionValue&)> Handler);

	template <class UserClass> uint32 BindAction(const UInputAction* Action, ETriggerEvent TriggerEvent, UserClass* Object, void (UserClass::*Function)())
	{
		return BindForObject(Action, TriggerEvent, Object, [Object, Function](const FInputActionInstance&) { (Object->*Function)(); });
	}
	template <class UserClass> uint32 BindAction(const UInputAction* Action, ETriggerEvent TriggerEvent, UserClass* Object, void (UserClass::*Function)(const FInputActionValue&))
	{
		return BindForObject(Action, TriggerEvent, Object, [Object, Function](const FInputActionInstance& I) { (Object->*Function)(I.GetValue()); });
	}
	template <class UserClass> uint32 BindAction(const UInputAction* Action, ETriggerEvent TriggerEvent, UserClass* Object, void (UserClass::*Function)(const FInputActionInstance&))
	{
		return BindForObject(Action, TriggerEvent, Object, [Object, Function](const FInputActionInstance& I) { (Object->*Function)(I); });
	}
	// With fixed arguments passed to the handler on every call (an ability slot number, a group index).
	template <class UserClass, class... FunctionArgs, class... Payload>
		requires(sizeof...(Payload) > 0 && sizeof...(Payload) == sizeof...(FunctionArgs))
	uint32 BindAction(const UInputAction* Action, ETriggerEvent TriggerEvent, UserClass* Object, void (UserClass::*Function)(FunctionArgs...), Payload... Values)
	{
		return BindForObject(Action, TriggerEvent, Object, [Object, Function, Values...](const FInputActionInstance&) { (Object->*Function)(Values...); });
	}

	bool RemoveBindingByHandle(uint32 Handle);
	void ClearActionBindings();
	bool HasBindings() const { return !Bindings.empty(); }
	const TArray<FActionBinding>& GetActionEventBindings() const { return Bindings; }

	// Calls, in binding order, every handler whose action reported its event this frame.
	void DispatchActionEvents(const TArray<FInputActionInstance>& FrameEvents) const;

private:
	template <class UserClass> uint32 BindForObject(const UInputAction* Action, ETriggerEvent TriggerEvent, UserClass* Object, FActionHandler Handler)
	{
		static_assert(std::is_base_of_v<UObject, UserClass>, "handlers bind to objects");
		const uint32 Handle = BindActionInstanceLambda(Action, TriggerEvent, std::move(Handler));
		if (Handle != 0)
		{
			Bindings.back().Owner = Object;
			Bindings.back().bHasOwner = true;
		}
		return Handle;
	}

	TArray<FActionBinding> Bindings;
	uint32 NextHandle = 1;
};
