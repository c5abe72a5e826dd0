/*
 * Gives each input test a fresh subsystem, component and context, and turns what the handlers
 * receive into lists that can be compared. A test queues events through Queue, calls Frame to
 * process them, and compares the returned records, usually through Events. Record has to be called
 * for an action before the frame in which its events are wanted. Time moves only when Frame is
 * called, so held keys and durations are exact.
 */
#pragma once
// A local player's input with one mapping context and one bound component, and a recorder of the
// (action, event) pairs handlers receive, in order.
#include <gtest/gtest.h>

#include "Engine/Input/EnhancedInputComponent.h"
#include "Engine/Input/EnhancedInputLocalPlayerSubsystem.h"
#include "Engine/Input/InputAction.h"
#include "Engine/Input/InputMappingContext.h"

struct FInputRecord
{
	FString Action;
	ETriggerEvent Event = ETriggerEvent::None;
	FInputActionValue Value;
};

class FInputTest : public testing::Test
{
protected:
	void SetUp() override
	{
		Subsystem = NewObject<UEnhancedInputLocalPlayerSubsystem>();
		Component = NewObject<UEnhancedInputComponent>();
		Context = NewObject<UInputMappingContext>(nullptr, nullptr, FName("IMC_Test"));
		// Pushed before anything is bound to it; bindings that tests add later still receive
		// events.
		Subsystem->PushInputComponent(Component);
	}
	void TearDown() override
	{
		// The casts give the three objects one common type, which the braced list needs.
		// Everything is marked before the single collection below, so nothing carries over into
		// the next test.
		for (UObject* Object : {static_cast<UObject*>(Subsystem), static_cast<UObject*>(Component), static_cast<UObject*>(Context)}) Object->MarkAsGarbage();
		for (UInputAction* Action : Actions) Action->MarkAsGarbage();
		FUObjectArray::CollectGarbage();
	}

	UInputAction* MakeAction(const char* Name, EInputActionValueType Type = EInputActionValueType::Boolean)
	{
		UInputAction* Action = NewObject<UInputAction>(nullptr, nullptr, FName(Name));
		Action->ValueType = Type;
		// Kept so that TearDown can mark it; tests need not clean up the actions they make here.
		Actions.push_back(Action);
		return Action;
	}
	// Records every event of the action.
	void Record(UInputAction* Action)
	{
		// Handlers run in binding order, so this list also fixes the order of one action's events
		// within a frame. Ongoing is not bound and never shows up in the records.
		for (ETriggerEvent Event : {ETriggerEvent::Started, ETriggerEvent::Triggered, ETriggerEvent::Completed, ETriggerEvent::Canceled})
			Component->BindActionInstanceLambda(Action, Event, [this](const FInputActionInstance& I)
			{
				Records.push_back({I.GetSourceAction()->GetName(), I.GetTriggerEvent(), I.GetValue()});
			});
	}
	// Runs one frame and returns what the handlers received in it.
	TArray<FInputRecord> Frame(float DeltaSeconds = 1.f / 30.f)
	{
		// Cleared before the tick, so the result holds this frame's events alone.
		Records.clear();
		Subsystem->Tick(DeltaSeconds);
		return Records;
	}
	FInputEventQueue& Queue() { return Subsystem->GetEventQueue(); }
	UEnhancedPlayerInput* PlayerInput() { return Subsystem->GetPlayerInput(); }

	// Drops the values, so that a frame can be compared with an EventList where only the actions
	// and their order matter.
	static TArray<std::pair<FString, ETriggerEvent>> Events(const TArray<FInputRecord>& In)
	{
		TArray<std::pair<FString, ETriggerEvent>> Out;
		for (const FInputRecord& R : In) Out.emplace_back(R.Action, R.Event);
		return Out;
	}

	UEnhancedInputLocalPlayerSubsystem* Subsystem = nullptr;
	UEnhancedInputComponent* Component = nullptr;
	UInputMappingContext* Context = nullptr;
	TArray<UInputAction*> Actions;
	TArray<FInputRecord> Records;
};

using EventList = TArray<std::pair<FString, ETriggerEvent>>;

// Lets a failed comparison print event names instead of raw values. It is inline because several
// test files include this header.
inline std::ostream& operator<<(std::ostream& Out, ETriggerEvent Event)
{
	switch (Event)
	{
	case ETriggerEvent::None: return Out << "None";
	case ETriggerEvent::Triggered: return Out << "Triggered";
	case ETriggerEvent::Started: return Out << "Started";
	case ETriggerEvent::Ongoing: return Out << "Ongoing";
	case ETriggerEvent::Canceled: return Out << "Canceled";
	case ETriggerEvent::Completed: return Out << "Completed";
	}
	return Out;
}
