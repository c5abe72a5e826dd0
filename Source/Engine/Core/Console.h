#pragma once
// Console variables and commands: a registry by name (letter case ignored), help texts, change
// handlers, a "help"-style listing and the line interpreter ("name", "name value", "name args...").
// Output of commands goes to the log (usage texts at Display level).
#include "Engine/Core/CoreTypes.h"

#include <functional>
#include <memory>

class UWorld;
struct FLogCategory;
// Console output: listings, values and refusals.
extern FLogCategory LogConsole;

class IConsoleObject
{
public:
	virtual ~IConsoleObject() = default;
	const FString& GetName() const { return Name; }
	const FString& GetHelp() const { return Help; }
	virtual bool IsVariable() const = 0;

protected:
	IConsoleObject(FString InName, FString InHelp) : Name(std::move(InName)), Help(std::move(InHelp)) {}
	FString Name;
	FString Help;
};

class IConsoleVariable : public IConsoleObject
{
public:
	enum class EType : uint8 { Int, Float, String };
	using FOnChanged = std::function<void(IConsoleVariable*)>;

	bool IsVariable() const override { return true; }
	EType GetType() const { return Type; }
	// Read every frame by ticks of many actors: a read of the variable's own type stays in line.
	int32 GetInt() const { return Type == EType::Int ? IntValue : ConvertedInt(); }
	float GetFloat() const { return Type == EType::Float ? FloatValue : ConvertedFloat(); }
	FString GetString() const;
	// Parses the text as the variable's type; false (value unchanged) when it does not parse.
	bool Set(const FString& Text);
	void Set(int32 Value);
	void Set(float Value);
	void SetOnChangedCallback(FOnChanged Callback) { OnChanged = std::move(Callback); }
	const FString& GetDefaultString() const { return DefaultText; }

	IConsoleVariable(FString InName, FString InHelp, EType InType, FString InDefault);

private:
	int32 ConvertedInt() const;
	float ConvertedFloat() const;
	void Changed();
	EType Type;
	FString DefaultText;
	int32 IntValue = 0;
	float FloatValue = 0;
	FString StringValue;
	FOnChanged OnChanged;
};

class IConsoleCommand : public IConsoleObject
{
public:
	using FHandler = std::function<void(const TArray<FString>& Args, UWorld* World)>;
	IConsoleCommand(FString InName, FString InHelp, FHandler InHandler)
		: IConsoleObject(std::move(InName), std::move(InHelp)), Handler(std::move(InHandler)) {}
	bool IsVariable() const override { return false; }
	void Execute(const TArray<FString>& Args, UWorld* World) const { if (Handler) Handler(Args, World); }

private:
	FHandler Handler;
};

class FConsoleManager
{
public:
	static FConsoleManager& Get();

	// A name already taken keeps its first object (a warning is logged): the same kind returns that object,
	// which then lives until every registration of it is unregistered; the other kind gets a stand-in
	// that no lookup finds.
	IConsoleVariable* RegisterVariable(const FString& Name, const FString& Help, IConsoleVariable::EType Type, const FString& Default);
	IConsoleCommand* RegisterCommand(const FString& Name, const FString& Help, IConsoleCommand::FHandler Handler);
	void Unregister(IConsoleObject* Object);

	IConsoleObject* FindObject(std::string_view Name) const;
	IConsoleVariable* FindVariable(std::string_view Name) const;
	IConsoleCommand* FindCommand(std::string_view Name) const;
	// Every object whose name starts with Prefix (letter case ignored), sorted by name.
	TArray<IConsoleObject*> List(std::string_view Prefix = {}) const;
	// "name - help" lines, sorted by name, as the "help" command prints them.
	TArray<FString> GetHelpListing(std::string_view Prefix = {}) const;

	// Runs one console line. "help [prefix]" lists; "var" logs its value; "var value" sets it;
	// "cmd args..." runs the command. False when the first word names nothing.
	bool Execute(const FString& Line, UWorld* World = nullptr);

private:
	FConsoleManager() = default;
	IConsoleObject* Register(const FString& Name, bool bVariable, std::unique_ptr<IConsoleObject> Object);
	TSortedMap<FString, std::unique_ptr<IConsoleObject>> Objects; // key: lower-case name
	TMap<IConsoleObject*, int32> Registrations;
	TArray<std::unique_ptr<IConsoleObject>> StandIns;
};

// Reads the -1/0/1 override convention: below 0 follows the setting, 0 is off, above 0 is on.
inline bool ResolveConsoleSwitch(int32 VariableValue, bool bSetting) { return VariableValue < 0 ? bSetting : VariableValue > 0; }

// Variables created by static initialisers and removed at exit.
template <class T> class TAutoConsoleVariable
{
	static_assert(std::is_same_v<T, int32> || std::is_same_v<T, float> || std::is_same_v<T, FString>);

public:
	TAutoConsoleVariable(const char* Name, const T& Default, const char* Help);
	~TAutoConsoleVariable();
	T GetValueOnGameThread() const
	{
		if constexpr (std::is_same_v<T, int32>)
			return Variable->GetInt();
		else if constexpr (std::is_same_v<T, float>)
			return Variable->GetFloat();
		else
			return Variable->GetString();
	}
	IConsoleVariable* AsVariable() const { return Variable; }
	IConsoleVariable* operator->() const { return Variable; }

private:
	IConsoleVariable* Variable;
};

class FAutoConsoleCommand
{
public:
	using FArgsHandler = std::function<void(const TArray<FString>& Args)>;
	FAutoConsoleCommand(const char* Name, const char* Help, FArgsHandler Handler);
	FAutoConsoleCommand(const char* Name, const char* Help, IConsoleCommand::FHandler Handler);
	~FAutoConsoleCommand();
	IConsoleCommand* AsCommand() const { return Command; }

private:
	IConsoleCommand* Command;
};

extern template class TAutoConsoleVariable<int32>;
extern template class TAutoConsoleVariable<float>;
extern template class TAutoConsoleVariable<FString>;
