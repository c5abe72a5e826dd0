/*
 * Settles a volume's area class when play begins and hands the volume to the navigation system,
 * which polls it until EndPlay takes it out. A class already set beats the name from the map, and
 * default ground stands in when neither yields one.
 */
#include "Engine/Navigation/NavModifierVolume.h"

#include "Engine/Navigation/NavArea.h"
#include "Engine/Navigation/NavArea_Default.h"
#include "Engine/Navigation/NavigationSystemV1.h"
#include "Engine/Object/Property.h"

VORN_IMPLEMENT_CLASS(ANavModifierVolume)

VORN_BEGIN_PROPERTIES(ANavModifierVolume)
	VORN_PROPERTY(AreaClassName);
VORN_END_PROPERTIES()

ANavModifierVolume::ANavModifierVolume() = default;

void ANavModifierVolume::SetAreaClass(TSubclassOf<UNavArea> NewAreaClass)
{
	// The navigation system compares the class every tick and repaints on change.
	AreaClass = NewAreaClass;
}

void ANavModifierVolume::BeginPlay()
{
	Super::BeginPlay();
	if (!AreaClass && !AreaClassName.IsNone())
	{
		AreaClass = UClass::FindClass(AreaClassName.ToString());
		if (!AreaClass)
			VORN_LOG(LogNavigation, Warning, "Navigation: %s names no area class '%s'; it marks default ground", GetName().c_str(),
				AreaClassName.ToString().c_str());
	}
	// The fallback comes before registering, because RegisterNavModifierVolume reads the class at
	// once.
	if (!AreaClass) AreaClass = UNavArea_Default::StaticClass();
	// There is no navigation system on a client, so the volume marks nothing there.
	if (UNavigationSystemV1* NavSys = UNavigationSystemV1::GetCurrent(GetWorld())) NavSys->RegisterNavModifierVolume(this);
}

void ANavModifierVolume::EndPlay(EEndPlayReason::Type EndPlayReason)
{
	if (UNavigationSystemV1* NavSys = UNavigationSystemV1::GetCurrent(GetWorld())) NavSys->UnregisterNavModifierVolume(this);
	Super::EndPlay(EndPlayReason);
}
