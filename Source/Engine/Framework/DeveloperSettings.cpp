#include "Engine/Framework/DeveloperSettings.h"

VORN_IMPLEMENT_CLASS(UDeveloperSettings)

UDeveloperSettings::UDeveloperSettings()
	: CategoryName("Game")
{
}

FName UDeveloperSettings::GetCategoryName() const
{
	return CategoryName;
}

FName UDeveloperSettings::GetSectionName() const
{
	// The class is known only once construction is over, so the fallback is taken here.
	return SectionName.IsNone() ? FName(GetClass()->GetName()) : SectionName;
}

FString UDeveloperSettings::GetConfigSectionPath() const
{
	return "/Script/" + ModuleName + "." + GetClass()->GetName();
}
