/*
 * Sends a class reference as its C++ name and looks the class up again on loading.
 */
#include "Engine/Net/NetSerialization.h"

UClass* VornNet::FindClassByCppName(std::string_view CppName)
{
	if (CppName == "UObject") return UObject::StaticClass();
	return UClass::FindClass(CppName);
}

FArchive& operator<<(FArchive& Ar, UClass*& Class)
{
	FString Name = Ar.IsSaving() && Class ? Class->GetCppName() : FString();
	Ar << Name;
	if (!Ar.IsLoading()) return Ar;
	Class = nullptr;
	// An empty name is a valid null class; only an unregistered name sets the error.
	if (Ar.IsError() || Name.empty()) return Ar;
	Class = UClass::FindClass(Name);
	if (!Class) Ar.SetError();
	return Ar;
}

FArchive& operator<<(FArchive& Ar, const UClass*& Class)
{
	UClass* Mutable = const_cast<UClass*>(Class);
	Ar << Mutable;
	Class = Mutable;
	return Ar;
}
