/*
 * Routes every soft load through one process-wide, replaceable callback and filters what it
 * returns.
 */
#include "Engine/Object/SoftObjectPtr.h"

namespace
{
	FSoftObjectLoader::FLoadFunction& LoaderFunction()
	{
		// Built on first use, so SetLoader works even during another file's static initialisation.
		static FSoftObjectLoader::FLoadFunction Function;
		return Function;
	}
}

void FSoftObjectLoader::SetLoader(FLoadFunction Function)
{
	LoaderFunction() = std::move(Function);
}

UObject* FSoftObjectLoader::Load(const FSoftObjectPath& Path, UClass* ExpectedClass)
{
	const FLoadFunction& Function = LoaderFunction();
	// Calling an empty std::function would throw, so no loader gives null.
	if (Path.IsNull() || !Function) return nullptr;
	UObject* Object = Function(Path, ExpectedClass);
	// An asset of another class than the reader expects reads as missing.
	if (Object && ExpectedClass && !Object->IsA(ExpectedClass)) return nullptr;
	return IsValid(Object) ? Object : nullptr;
}
