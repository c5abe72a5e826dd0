#pragma once
// Base of the settings classes backed by the game configuration: each one is read through its class
// default object, from the section "/Script/<Module>.<ClassName>".
#include "Engine/Object/Object.h"

class UDeveloperSettings : public UObject
{
	VORN_CLASS(UDeveloperSettings, UObject)

public:
	UDeveloperSettings();

	// The settings' group in a settings listing.
	virtual FName GetCategoryName() const;
	// The settings' own entry within that group; the class name unless the subclass names one.
	virtual FName GetSectionName() const;
	// "/Script/Korvandrel.VornGameSettings" for UVornGameSettings of the module Korvandrel.
	virtual FString GetConfigSectionPath() const;
	const FString& GetModuleName() const { return ModuleName; }

protected:
	FName CategoryName;
	FName SectionName;
	// The module that declares the subclass; it names the configuration section.
	FString ModuleName = "Engine";
};
