#pragma once
// Soft references: an asset path plus a cached handle, loaded through the asset loader when a reader
// needs the asset. A missing asset loads as null.
#include "Engine/Core/SoftObjectPath.h"
#include "Engine/Object/WeakObjectPtr.h"

#include <functional>

struct FSoftObjectLoader
{
	// Installed by the asset layer; without one every load gives null.
	using FLoadFunction = std::function<UObject*(const FSoftObjectPath& Path, UClass* ExpectedClass)>;
	static void SetLoader(FLoadFunction Function);
	static UObject* Load(const FSoftObjectPath& Path, UClass* ExpectedClass);
};

template <class T> class TSoftObjectPtr
{
public:
	TSoftObjectPtr() = default;
	TSoftObjectPtr(const FSoftObjectPath& InPath) : Path(InPath) {}
	TSoftObjectPtr(const char* InPath) : Path(InPath) {}

	const FSoftObjectPath& ToSoftObjectPath() const { return Path; }
	bool IsNull() const { return Path.IsNull(); }
	bool IsPending() const { return !IsNull() && !Cached.IsValid(); }
	T* Get() const { return Cached.Get(); }
	T* LoadSynchronous() const
	{
		if (T* Loaded = Cached.Get()) return Loaded;
		if (Path.IsNull()) return nullptr;
		Cached = Cast<T>(FSoftObjectLoader::Load(Path, T::StaticClass()));
		return Cached.Get();
	}
	FString ToString() const { return Path.ToString(); }
	bool operator==(const TSoftObjectPtr& O) const { return Path == O.Path; }

	bool ImportConfigText(std::string_view Text, FString& Error) { Cached.Reset(); return Path.ImportConfigText(Text, Error); }
	FString ExportConfigText() const { return Path.ExportConfigText(); }

private:
	FSoftObjectPath Path;
	mutable TWeakObjectPtr<T> Cached;
};

// A class named by path or name, found in the class registry when needed.
template <class T> class TSoftClassPtr
{
public:
	TSoftClassPtr() = default;
	TSoftClassPtr(const FSoftObjectPath& InPath) : Path(InPath) {}
	bool IsNull() const { return Path.IsNull(); }
	UClass* LoadSynchronous() const
	{
		UClass* Class = UClass::FindClass(Path.GetAssetName());
		return Class && Class->IsChildOf(T::StaticClass()) ? Class : nullptr;
	}
	const FSoftObjectPath& ToSoftObjectPath() const { return Path; }
	bool ImportConfigText(std::string_view Text, FString& Error) { return Path.ImportConfigText(Text, Error); }
	FString ExportConfigText() const { return Path.ExportConfigText(); }

private:
	FSoftObjectPath Path;
};

template <class T> FArchive& operator<<(FArchive& Ar, TSoftObjectPtr<T>& Ref)
{
	FSoftObjectPath Path = Ref.ToSoftObjectPath();
	Ar << Path;
	if (Ar.IsLoading()) Ref = TSoftObjectPtr<T>(Path);
	return Ar;
}
template <class T> FArchive& operator<<(FArchive& Ar, TSoftClassPtr<T>& Ref)
{
	FSoftObjectPath Path = Ref.ToSoftObjectPath();
	Ar << Path;
	if (Ar.IsLoading()) Ref = TSoftClassPtr<T>(Path);
	return Ar;
}
