/*
 * Keeps console variables and commands in one map keyed by lower-case name and interprets typed
 * lines against it. Static wrapper objects register through the manager in their constructors and
 * unregister in their destructors, while the manager owns the objects and counts registrations per
 * object. A line is trimmed, split into words and matched by its first word, after which a command
 * runs with the rest and a variable prints or takes a value. Text values go through ConfigValue
 * for the numeric types, and successful sets end in the change callback.
 */
#include "Engine/Core/Console.h"

#include "Engine/Core/ConfigValue.h"
#include "Engine/Core/Log.h"

#include <limits>

DEFINE_LOG_CATEGORY(LogConsole, Log, All)

namespace
{
	const char* TypeName(IConsoleVariable::EType Type)
	{
		switch (Type)
		{
		case IConsoleVariable::EType::Int: return "int";
		case IConsoleVariable::EType::Float: return "float";
		case IConsoleVariable::EType::String: return "string";
		}
		return "value";
	}
}

// The body reads DefaultText because InDefault has already been moved from. The initial value is
// stored without going through Changed, and a default that does not parse raises no error here.
IConsoleVariable::IConsoleVariable(FString InName, FString InHelp, EType InType, FString InDefault)
	: IConsoleObject(std::move(InName), std::move(InHelp)), Type(InType), DefaultText(std::move(InDefault))
{
	FString Error;
	switch (Type)
	{
	case EType::Int: ConfigValue::Parse(DefaultText, IntValue, Error); break;
	case EType::Float: ConfigValue::Parse(DefaultText, FloatValue, Error); break;
	case EType::String: StringValue = DefaultText; break;
	}
}

// Reached from GetInt when the variable is not an int. Reading never changes the stored value or
// the type.
int32 IConsoleVariable::ConvertedInt() const
{
	switch (Type)
	{
	case EType::Int: return IntValue;
	case EType::Float:
		// Truncated like a cast, but a value beyond the integers reads as the nearest end and no number as 0.
		if (!(FloatValue == FloatValue)) return 0;
		// 2147483648 is 2^31, which a float holds exactly, while the largest int32, 2147483647,
		// has no float of its own. Testing with >= therefore leaves only values the cast below can
		// represent: 3.9 gives 3 and -3.9 gives -3.
		if (FloatValue >= 2147483648.f) return std::numeric_limits<int32>::max();
		if (FloatValue <= -2147483648.f) return std::numeric_limits<int32>::min();
		return static_cast<int32>(FloatValue);
	case EType::String:
	{
		int32 Value = 0;
		FString Error;
		// The text is parsed again on every read, and text that is not an int reads as 0.
		return ConfigValue::Parse(StringValue, Value, Error) ? Value : 0;
	}
	}
	return 0;
}

float IConsoleVariable::ConvertedFloat() const
{
	switch (Type)
	{
	// Floats hold whole numbers exactly only up to 2^24, so 16777217 reads as 16777216.
	case EType::Int: return static_cast<float>(IntValue);
	case EType::Float: return FloatValue;
	case EType::String:
	{
		float Value = 0;
		FString Error;
		return ConfigValue::Parse(StringValue, Value, Error) ? Value : 0.f;
	}
	}
	return 0;
}

FString IConsoleVariable::GetString() const
{
	switch (Type)
	{
	case EType::Int: return ConfigValue::ToString(IntValue);
	case EType::Float: return ConfigValue::ToString(FloatValue);
	case EType::String: return StringValue;
	}
	return FString();
}

bool IConsoleVariable::Set(const FString& Text)
{
	FString Error;
	switch (Type)
	{
	case EType::Int:
		// Returning here skips Changed, so a refused text does not trigger the callback.
		if (!ConfigValue::Parse(Text, IntValue, Error)) return false;
		break;
	case EType::Float:
		if (!ConfigValue::Parse(Text, FloatValue, Error)) return false;
		break;
	case EType::String: StringValue = Text; break;
	}
	// Runs even when the new value equals the old one, so handlers must not assume a difference.
	Changed();
	return true;
}

// The variable keeps its own type and the number is converted to it: 5 becomes 5.0 in a float
// variable and its text form in a string variable.
void IConsoleVariable::Set(int32 Value)
{
	switch (Type)
	{
	case EType::Int: IntValue = Value; break;
	case EType::Float: FloatValue = static_cast<float>(Value); break;
	case EType::String: StringValue = ConfigValue::ToString(Value); break;
	}
	Changed();
}

void IConsoleVariable::Set(float Value)
{
	switch (Type)
	{
	case EType::Int: IntValue = static_cast<int32>(Value); break;
	case EType::Float: FloatValue = Value; break;
	case EType::String: StringValue = ConfigValue::ToString(Value); break;
	}
	Changed();
}

// The new value is already stored when the handler runs, so it can read it through the pointer. A
// handler that sets the same variable again re-enters itself.
void IConsoleVariable::Changed()
{
	if (OnChanged) OnChanged(this);
}

FConsoleManager& FConsoleManager::Get()
{
	// Built on first use: variables register from static initialisers of other files.
	static FConsoleManager Manager;
	return Manager;
}

IConsoleObject* FConsoleManager::Register(const FString& Name, bool bVariable, std::unique_ptr<IConsoleObject> Object)
{
	const FString Key = StringUtil::ToLower(Name);
	const auto It = Objects.find(Key);
	if (It == Objects.end())
	{
		IConsoleObject* Raw = Object.get();
		Objects.emplace(Key, std::move(Object));
		Registrations[Raw] = 1;
		return Raw;
	}
	IConsoleObject* Existing = It->second.get();
	VORN_LOG(LogConsole, Warning, "Console object '%s' is already registered; the first one is kept", Name.c_str());
	// Only variable against command is compared, not the value type. A second registration as
	// float of an existing int variable gets the int variable, and its own help and default are
	// discarded with the unused object.
	if (Existing->IsVariable() == bVariable)
	{
		++Registrations[Existing];
		return Existing;
	}
	IConsoleObject* Raw = Object.get();
	StandIns.push_back(std::move(Object));
	return Raw;
}

IConsoleVariable* FConsoleManager::RegisterVariable(const FString& Name, const FString& Help, IConsoleVariable::EType Type, const FString& Default)
{
	return static_cast<IConsoleVariable*>(Register(Name, true, std::make_unique<IConsoleVariable>(Name, Help, Type, Default)));
}

IConsoleCommand* FConsoleManager::RegisterCommand(const FString& Name, const FString& Help, IConsoleCommand::FHandler Handler)
{
	return static_cast<IConsoleCommand*>(Register(Name, false, std::make_unique<IConsoleCommand>(Name, Help, std::move(Handler))));
}

// Gives back one registration. With two registrations of one name, the first call lowers the count
// from 2 to 1 and the second destroys the object, after which the name can be registered anew.
void FConsoleManager::Unregister(IConsoleObject* Object)
{
	if (!Object) return;
	for (auto It = StandIns.begin(); It != StandIns.end(); ++It)
	{
		if (It->get() != Object) continue;
		StandIns.erase(It);
		return;
	}
	// The pointer serves only as a key here and is not dereferenced, so a pointer whose object was
	// already removed ends at the next line.
	const auto Count = Registrations.find(Object);
	if (Count == Registrations.end()) return; // already gone
	if (--Count->second > 0) return;
	Registrations.erase(Count);
	for (auto It = Objects.begin(); It != Objects.end(); ++It)
	{
		if (It->second.get() != Object) continue;
		// Erasing destroys the object and invalidates the iterator, so the loop must end here.
		Objects.erase(It);
		return;
	}
}

IConsoleObject* FConsoleManager::FindObject(std::string_view Name) const
{
	const auto It = Objects.find(StringUtil::ToLower(Name));
	return It == Objects.end() ? nullptr : It->second.get();
}

// Gives null both for an unknown name and for a name held by a command.
IConsoleVariable* FConsoleManager::FindVariable(std::string_view Name) const
{
	IConsoleObject* Object = FindObject(Name);
	return Object && Object->IsVariable() ? static_cast<IConsoleVariable*>(Object) : nullptr;
}

IConsoleCommand* FConsoleManager::FindCommand(std::string_view Name) const
{
	IConsoleObject* Object = FindObject(Name);
	return Object && !Object->IsVariable() ? static_cast<IConsoleCommand*>(Object) : nullptr;
}

// Keys are sorted, so names sharing a prefix are adjacent. With "r.a", "r.b" and "s" registered,
// "R." starts at "r.a" and stops at "s"; an empty prefix matches everything. The manager still
// owns the returned objects, so the pointers last only until their final Unregister.
TArray<IConsoleObject*> FConsoleManager::List(std::string_view Prefix) const
{
	const FString LowerPrefix = StringUtil::ToLower(Prefix);
	TArray<IConsoleObject*> Result;
	for (auto It = Objects.lower_bound(LowerPrefix); It != Objects.end() && It->first.compare(0, LowerPrefix.size(), LowerPrefix) == 0; ++It)
		Result.push_back(It->second.get());
	return Result;
}

TArray<FString> FConsoleManager::GetHelpListing(std::string_view Prefix) const
{
	TArray<FString> Lines;
	// An object without help text shows its name alone rather than a dangling " - ".
	for (const IConsoleObject* Object : List(Prefix))
		Lines.push_back(Object->GetHelp().empty() ? Object->GetName() : Object->GetName() + " - " + Object->GetHelp());
	return Lines;
}

bool FConsoleManager::Execute(const FString& Line, UWorld* World)
{
	const FString Trimmed = StringUtil::Trim(Line);
	const TArray<FString> Words = StringUtil::Tokenize(Trimmed);
	if (Words.empty()) return false;
	const TArray<FString> Args(Words.begin() + 1, Words.end());

	// Checked before the registry, so an object registered as "help" cannot be reached by a
	// console line.
	if (StringUtil::EqualsIgnoreCase(Words[0], "help"))
	{
		const FString Prefix = Args.empty() ? FString() : Args[0];
		const TArray<FString> Listing = GetHelpListing(Prefix);
		if (Listing.empty()) VORN_LOG(LogConsole, Display, "No console variable or command starts with '%s'", Prefix.c_str());
		for (const FString& Entry : Listing)
			VORN_LOG(LogConsole, Display, "%s", Entry.c_str());
		return true;
	}

	IConsoleObject* Object = FindObject(Words[0]);
	if (!Object)
	{
		VORN_LOG(LogConsole, Display, "Command not recognized: %s", Trimmed.c_str());
		return false;
	}

	if (!Object->IsVariable())
	{
		static_cast<IConsoleCommand*>(Object)->Execute(Args, World);
		return true;
	}

	IConsoleVariable* Variable = static_cast<IConsoleVariable*>(Object);
	if (Args.empty())
	{
		VORN_LOG(LogConsole, Display, "%s = %s", Variable->GetName().c_str(), Variable->GetString().c_str());
		return true;
	}
	// One word is taken without its quotes; more words are the rest of the line as typed, so a string
	// keeps its spaces and "5 6" is no int.
	FString Value = Args[0];
	if (Args.size() > 1)
	{
		// For "Title big  red" the name ends at 5, and the trimmed remainder is "big  red" with
		// both inner spaces kept. Trimming the line beforehand matters, since a leading space
		// would otherwise be taken as the end of the name.
		const size_t NameEnd = Trimmed.find_first_of(" \t");
		Value = StringUtil::Trim(std::string_view(Trimmed).substr(NameEnd));
	}
	// A refused value is logged but still returns true, because the result tells whether the name
	// was recognised and not whether the value was accepted.
	if (!Variable->Set(Value))
		VORN_LOG(LogConsole, Display, "%s: '%s' is not a valid %s", Variable->GetName().c_str(), Value.c_str(), TypeName(Variable->GetType()));
	return true;
}

// Defaults travel as text, so a number is written out here and parsed back by the IConsoleVariable
// constructor.
template <class T> TAutoConsoleVariable<T>::TAutoConsoleVariable(const char* Name, const T& Default, const char* Help)
{
	if constexpr (std::is_same_v<T, int32>)
		Variable = FConsoleManager::Get().RegisterVariable(Name, Help, IConsoleVariable::EType::Int, ConfigValue::ToString(Default));
	else if constexpr (std::is_same_v<T, float>)
		Variable = FConsoleManager::Get().RegisterVariable(Name, Help, IConsoleVariable::EType::Float, ConfigValue::ToString(Default));
	else
		Variable = FConsoleManager::Get().RegisterVariable(Name, Help, IConsoleVariable::EType::String, Default);
}

// The manager finishes construction inside the constructor of the first static wrapper that uses
// it, so it is destroyed after that wrapper and this call still finds it alive.
template <class T> TAutoConsoleVariable<T>::~TAutoConsoleVariable()
{
	FConsoleManager::Get().Unregister(Variable);
}

// The member bodies live in this file and the header declares these instantiations extern, so a
// newly allowed type needs a line here as well as in the header.
template class TAutoConsoleVariable<int32>;
template class TAutoConsoleVariable<float>;
template class TAutoConsoleVariable<FString>;

// Adapts a handler that takes no world. The inner test is needed because the wrapping lambda
// always counts as a set handler, so the check in IConsoleCommand::Execute cannot notice an empty
// one.
FAutoConsoleCommand::FAutoConsoleCommand(const char* Name, const char* Help, FArgsHandler Handler)
	: Command(FConsoleManager::Get().RegisterCommand(Name, Help,
		  [Handler = std::move(Handler)](const TArray<FString>& Args, UWorld*) { if (Handler) Handler(Args); }))
{
}

FAutoConsoleCommand::FAutoConsoleCommand(const char* Name, const char* Help, IConsoleCommand::FHandler Handler)
	: Command(FConsoleManager::Get().RegisterCommand(Name, Help, std::move(Handler)))
{
}

FAutoConsoleCommand::~FAutoConsoleCommand()
{
	FConsoleManager::Get().Unregister(Command);
}
