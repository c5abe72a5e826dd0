#pragma once
// Statically linked modules: each registers a factory at static initialisation; the program's start-up
// creates them in registration order and calls StartupModule, and shuts them down in reverse.
#include "Engine/Core/CoreGlobals.h" // IMPLEMENT_PRIMARY_GAME_MODULE sets the build target name
#include "Engine/Core/CoreTypes.h"

#include <functional>
#include <memory>

class IModuleInterface
{
public:
	virtual ~IModuleInterface() = default;
	virtual void StartupModule() {}
	virtual void ShutdownModule() {}
	virtual bool IsGameModule() const { return false; }
};

class FDefaultGameModuleImpl : public IModuleInterface
{
public:
	bool IsGameModule() const override { return true; }
};

class FModuleManager
{
public:
	using FFactory = std::function<std::unique_ptr<IModuleInterface>()>;
	static FModuleManager& Get();
	// A second registration under a name already taken (letter case ignored) is refused with a warning.
	void RegisterStaticModule(const FString& Name, FFactory Factory);
	// Creates and starts every registered module not yet started.
	void StartupModules();
	void ShutdownModules(); // reverse order of start-up; the modules are destroyed
	IModuleInterface* GetModule(std::string_view Name) const;
	bool IsModuleRegistered(std::string_view Name) const;

private:
	struct FEntry
	{
		FString Name;
		FFactory Factory;
		std::unique_ptr<IModuleInterface> Module;
	};
	TArray<FEntry> Entries;
};

struct FStaticModuleRegistrant
{
	FStaticModuleRegistrant(const char* Name, FModuleManager::FFactory Factory)
	{
		FModuleManager::Get().RegisterStaticModule(Name, std::move(Factory));
	}
};

#define IMPLEMENT_PRIMARY_GAME_MODULE(ModuleClass, ModuleName, TargetName)                                      \
	static FStaticModuleRegistrant ModuleName##_Registrant(#ModuleName, [] { return std::make_unique<ModuleClass>(); }); \
	static struct ModuleName##_TargetNameSetter { ModuleName##_TargetNameSetter() { GetBuildTargetName() = TargetName; } } ModuleName##_TargetNameSetterInstance;
