/*
 * Keeps one ordered list of named factories and the modules made from them, where a null module
 * pointer marks an entry as not started. Registration appends, start-up fills the pointers from
 * the front, and shutdown clears them from the back.
 */
#include "Engine/Core/ModuleManager.h"

#include "Engine/Core/Log.h"

FModuleManager& FModuleManager::Get()
{
	// Modules register from static initialisers of other files, so the manager exists from first use.
	static FModuleManager Manager;
	return Manager;
}

void FModuleManager::RegisterStaticModule(const FString& Name, FFactory Factory)
{
	if (Name.empty() || !Factory) return;
	if (IsModuleRegistered(Name))
	{
		VORN_LOG(LogEngine, Warning, "Module %s is registered twice; the first registration stays", Name.c_str());
		return;
	}
	Entries.push_back(FEntry{Name, std::move(Factory), nullptr});
}

void FModuleManager::StartupModules()
{
	// By index: a module's start-up may register further modules, which start in this same pass.
	for (size_t I = 0; I < Entries.size(); ++I)
	{
		if (Entries[I].Module) continue;
		std::unique_ptr<IModuleInterface> Module = Entries[I].Factory();
		if (!Module)
		{
			VORN_LOG(LogEngine, Error, "Module %s could not be created", Entries[I].Name.c_str());
			continue;
		}
		// StartupModule may grow Entries and move its storage, so the call uses a pointer to the
		// module itself. Storing the module first lets GetModule find it during its own start-up.
		IModuleInterface* Started = Module.get();
		Entries[I].Module = std::move(Module);
		Started->StartupModule();
	}
}

void FModuleManager::ShutdownModules()
{
	for (size_t I = Entries.size(); I-- > 0;)
	{
		if (!Entries[I].Module) continue;
		Entries[I].Module->ShutdownModule();
		// The entry keeps its factory, so a later StartupModules creates a fresh module.
		Entries[I].Module.reset();
	}
}

IModuleInterface* FModuleManager::GetModule(std::string_view Name) const
{
	for (const FEntry& Entry : Entries)
		if (StringUtil::EqualsIgnoreCase(Entry.Name, Name)) return Entry.Module.get();
	// Null also comes back for a registered module not yet created.
	return nullptr;
}

bool FModuleManager::IsModuleRegistered(std::string_view Name) const
{
	for (const FEntry& Entry : Entries)
		if (StringUtil::EqualsIgnoreCase(Entry.Name, Name)) return true;
	return false;
}
