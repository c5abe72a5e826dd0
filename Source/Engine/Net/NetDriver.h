#pragma once
// Replication of one world over one transport: a server driver keeps a connection per client and sends
// each the actors relevant to it (opened with their class and first fields, then changed fields at the
// actor's NetUpdateFrequency, closed when the actor goes or stops being relevant) and the remote calls
// meant for it; a client driver keeps the connection to the server, makes and updates the copies of the
// server's actors, and sends the calls its player makes.
//
// A frame (Tick): packets that arrived are handled; then the server replicates, the client smooths
// replicated movement and samples the server clock; then everything queued goes out.
//
// Joining: the client says hello with its URL options; the server runs the game mode's PreLogin (a text
// refuses; the client hears it and the connection closes) and answers with the map; the client loads the
// map as a client world and joins; the server logs the player in (Login spawns his player controller,
// owned by the connection, then PostLogin). A connection that closes or times out logs its player out.
// Server travel tells every client to load the new map and join again.
#include "Engine/Core/Log.h"
#include "Engine/Net/NetConnection.h"
#include "Engine/Net/NetDriverSettings.h"
#include "Engine/Net/NetProtocol.h"
#include "Engine/Net/NetTransport.h"
#include "Engine/Net/RemoteFunction.h"
#include "Engine/Net/RepMovement.h"
#include "Engine/Travel/URL.h"

#include <functional>
#include <memory>

class AActor;
class APlayerController;
class FNetReader;
class FNetWriter;
class FRepLayout;
class UPlayer;
class UWorld;

DECLARE_LOG_CATEGORY_EXTERN(LogNet, Log, All)

class UNetDriver : public UObject
{
	VORN_CLASS(UNetDriver, UObject)

public:
	UNetDriver();
	~UNetDriver() override;

	FNetDriverSettings Settings;

	// Server: listens on the port for the world (bound with SetWorld). False, with the reason, when the
	// transport cannot listen.
	bool InitListen(std::unique_ptr<INetTransport> InTransport, UWorld* InWorld, int32 Port, FString& OutError);
	// Client: starts joining the server of the URL (its host and port; its options go with the hello).
	bool InitConnect(std::unique_ptr<INetTransport> InTransport, const FURL& URL, FString& OutError);
	// Closes every connection (players log out) and lets the transport go.
	void Shutdown();

	bool IsServer() const { return bIsServer; }
	// The world replicated (server) or receiving copies (client); null between worlds.
	UWorld* GetWorld() const override;
	void SetWorld(UWorld* InWorld);
	// The driver bound to that world; null for worlds without network.
	static UNetDriver* FindForWorld(const UWorld* World);
	INetTransport* GetTransport() const { return Transport.get(); }

	// One frame (see the top of this file). The driver's world ticks it; a driver without world is ticked
	// by whoever owns it.
	void Tick(float DeltaSeconds);
	double GetElapsedTime() const { return ElapsedTime; }

	// Server side.
	const TArray<UNetConnection*>& GetClientConnections() const { return ClientConnections; }
	// Players logged in (connections in game).
	int32 GetNumPlayers() const;
	// The connection that owns the actor (its owner chain's GetNetConnection); on a client, the server
	// connection for actors owned by this client's player controller. Null when nobody owns it.
	UNetConnection* GetOwningConnection(const AActor* Actor) const;
	// Tells every client to load the map and join again (the server's own world is about to change).
	void NotifyServerTravel(const FString& MapName);

	// Client side.
	UNetConnection* GetServerConnection() const { return ServerConnection; }
	ENetConnectionState GetClientState() const;
	// The text the server refused the join with; empty when it did not.
	const FString& GetRefusalReason() const { return RefusalReason; }
	// The map the server plays, as its welcome said.
	const FString& GetServerMapName() const { return ServerMapName; }
	// This client's player controller (the copy the server made autonomous); null before it arrives.
	APlayerController* GetLocalPlayerController() const;
	// Server time minus this world's time, from the latest clock samples (half the round trip added).
	double GetServerTimeOffset() const { return ServerTimeOffset; }
	bool HasServerTimeOffset() const { return bHasServerTimeOffset; }

	// Makes the world a joining client plays in: NM_Client, the map's contents when the map exists,
	// without the replicated actors placed in it (those come from the server). Play has not begun.
	static UWorld* CreateClientWorld(const FString& MapName, UObject* GameInstance, FName WorldName);

	// The client's map loading: returns the world to play the server's map in (a new world each time;
	// the driver binds to it). Without one the driver makes a bare client world.
	using FLoadMapFunction = std::function<UWorld*(UNetDriver& Driver, const FString& MapName)>;
	FLoadMapFunction LoadMapFunction;
	// The client's player controller arrived (give it the local player here).
	std::function<void(APlayerController* Controller)> OnLocalControllerArrived;
	// The link to the server closed (refused, kicked, timed out, server gone).
	std::function<void(UNetDriver& Driver)> OnConnectionLost;

	// Network ids.
	FNetworkGUID GetGUIDForObject(const UObject* Object) const;
	UObject* GetObjectFromGUID(FNetworkGUID GUID) const;
	template <class T> T* GetObjectFromGUID(FNetworkGUID GUID) const { return Cast<T>(GetObjectFromGUID(GUID)); }
	// Used by the archives: the id to write for an actor reference (the server assigns one to a replicated
	// actor that has none yet); invalid when the actor is not replicated.
	FNetworkGUID GetGUIDForReference(const AActor* Actor);
	// An actor of the bound world by name (references to actors both ends load from the map).
	AActor* FindActorByName(FName Name) const;

	// Remote calls (from the generated functions): true when the call runs on this machine.
	bool ProcessRemoteCall(UObject* Object, AActor* Actor, const FRemoteFunction& Function, VornNet::FWriteArguments Write,
		const void* Context);

	// Traffic totals.
	int64 GetBytesSent() const { return BytesSent; }
	int64 GetBytesReceived() const { return BytesReceived; }

	void BeginDestroy() override;

private:
	friend class UNetConnection;
	// Per replicated actor on the server.
	struct FServerActorInfo
	{
		TWeakObjectPtr<AActor> Actor;
		double NextUpdateTime = 0.0;
		bool bDueThisFrame = false;
		bool bForcedThisFrame = false;
		// This frame's movement as it goes on the wire, worked out once for every connection.
		FRepMovementQuantized Movement;
		// The last delta written this frame and its basis: connections that are in step share the bytes.
		FRepMovementQuantized EncodedBasis;
		TArray<uint8> EncodedMovement;
		bool bEncodedDelta = false;
		bool bEncodedThisFrame = false;
		// The gathering that last found the actor replicated.
		uint64 SeenFrame = 0;
		// The actor's fields and its subobjects' as last compared (one look a frame for every connection).
		std::unique_ptr<FRepChangeTracker> Changes;
		struct FSubobjectChanges
		{
			FNetworkGUID GUID;
			TWeakObjectPtr<UObject> Object;
			std::unique_ptr<FRepChangeTracker> Changes;
		};
		TArray<FSubobjectChanges> SubobjectChanges;
		// The tracker of a subobject, made on first use (and again for another object under that id).
		FRepChangeTracker& GetSubobjectChanges(FNetworkGUID GUID, UObject* Object, const FRepLayout& Layout);
	};
	// Per actor copy on the client.
	struct FClientSubobject
	{
		FNetworkGUID GUID;
		TWeakObjectPtr<UObject> Object;
		const FRepLayout* Layout = nullptr;
		bool bCreatedByNet = false;
	};
	struct FClientActor
	{
		TWeakObjectPtr<AActor> Actor;
		const FRepLayout* Layout = nullptr;
		TArray<FClientSubobject> Subobjects;
		// The movement last received: what the next movement delta applies to.
		FRepMovementQuantized MovementBasis;
		bool bHasMovementBasis = false;
	};
	// A field whose value named objects: kept so that it can be read again when one of them arrives.
	struct FObjectReferenceField
	{
		TWeakObjectPtr<UObject> Object;
		const FRepLayout* Layout = nullptr;
		int32 PropertyIndex = INDEX_NONE;
		TArray<uint8> Bytes;
		TArray<FNetworkGUID> Referenced;
	};
	struct FMovementSmoothing
	{
		TWeakObjectPtr<AActor> Actor;
		FVector TargetLocation;
		FRotator TargetRotation;
		FVector Velocity;
		double ReceiveTime = 0.0;
	};
	// One block of fields as read from a message, checked but not yet applied.
	struct FStagedField
	{
		int32 Index = INDEX_NONE;
		const uint8* Data = nullptr;
		uint32 Num = 0;
	};
	struct FPendingNotify
	{
		TWeakObjectPtr<UObject> Object;
		const FLifetimeProperty* Property = nullptr;
		void* OldValue = nullptr;
	};

	// Connections and transport events.
	void ReceivePackets();
	void HandleConnected(int32 PeerId);
	void HandleDisconnected(int32 PeerId);
	void HandlePacket(UNetConnection* Connection, const TArray<uint8>& Data);
	bool HandleMessage(UNetConnection* Connection, FNetReader& Reader);
	void RecordFault(UNetConnection* Connection, const char* What);
	UNetConnection* FindConnection(int32 PeerId) const;
	void CloseConnection(UNetConnection* Connection, const char* Why, bool bSendPending);
	void SendPackets();
	void SendBuffer(UNetConnection* Connection, TArray<uint8>& Buffer, bool bReliable);
	void CheckTimeouts();

	// Joining (NetDriverLogin.cpp).
	bool ServerHandleHello(UNetConnection* Connection, FNetReader& Reader);
	bool ServerHandleJoin(UNetConnection* Connection);
	void ServerRefuse(UNetConnection* Connection, const FString& Text);
	void ServerLogout(UNetConnection* Connection);
	void ServerHandleTimeRequest(UNetConnection* Connection, FNetReader& Reader);
	void ClientSendHello();
	bool ClientHandleWelcome(FNetReader& Reader, bool bTravel);
	bool ClientHandleRefused(FNetReader& Reader);
	bool ClientHandleTimeReply(FNetReader& Reader);
	void ClientTickTimeSync();
	void ClientApplyServerTime();
	void ClientLoadMap(const FString& MapName);
	// Forgets every copy; bDestroyCopies also destroys them (not when their world is ending anyway).
	void ClientResetActors(bool bDestroyCopies);

	// Server replication (NetDriverReplication.cpp).
	void ServerReplicateActors(float DeltaSeconds);
	void ServerGatherActors();
	bool IsActorRelevantTo(const AActor* Actor, UNetConnection* Connection) const;
	ENetRole GetRoleFor(const AActor* Actor, const UNetConnection* Connection) const;
	// Writes the actor's open or update message into Out; false when nothing needed sending.
	bool WriteActor(UNetConnection* Connection, FActorChannel& Channel, FServerActorInfo& Info, AActor* Actor, bool bOpen, TArray<uint8>& Out);
	// The object's changed fields (index, size, bytes each) into OutBlock; returns how many.
	// For an actor, Info and Channel give the movement field its delta form.
	// Writes the fields whose change count moved since SentVersions was last brought up to date.
	int32 WriteFields(UObject* Object, FRepChangeTracker& Changes, TArray<uint32>& SentVersions, const FReplicationConditionContext& Context,
		TArray<uint8>& OutBlock, FServerActorInfo* Info = nullptr, FActorChannel* Channel = nullptr);
	const TArray<uint8>& EncodeMovement(FServerActorInfo& Info, const FActorChannel& Channel);
	void OpenChannel(UNetConnection* Connection, AActor* Actor, FNetworkGUID GUID);
	void CloseChannel(UNetConnection* Connection, FNetworkGUID GUID, VornNetProtocol::ECloseReason Reason);
	void FlushQueuedCalls(UNetConnection* Connection);
	void OnServerActorDestroyed(AActor* Actor);
	FNetworkGUID AssignGUID(const UObject* Object);

	// Client receiving (NetDriverReceive.cpp).
	bool ClientHandleActorOpen(FNetReader& Reader);
	bool ClientHandleActorUpdate(FNetReader& Reader);
	bool ClientHandleActorClose(FNetReader& Reader);
	bool ReadFieldBlock(FNetReader& Reader, const FRepLayout& Layout, TArray<FStagedField>& Out);
	bool ReadFields(FNetReader& Reader, const FRepLayout& Layout, uint32 Count, TArray<FStagedField>& Out);
	// The copy's subobject of that name and class (made and registered when the actor has none),
	// registered under GUID and recorded in Record; none when it cannot be made.
	UObject* OpenClientSubobject(AActor* Actor, FClientActor& Record, FNetworkGUID GUID, FName Name, UClass* Class, const FRepLayout* Layout);
	// Turns the staged movement field (either form) into its whole state, in OutState and, for the field
	// to take, in OutBytes; bOutFound says whether the message has one. False when it does not read (or
	// is a delta with no basis).
	bool ResolveMovementField(TArray<FStagedField>& Fields, const FRepLayout& Layout, FClientActor* Record, FRepMovementQuantized& OutState,
		TArray<uint8>& OutBytes, bool& bOutFound);
	void ApplyFields(UObject* Object, const FRepLayout& Layout, const TArray<FStagedField>& Fields, TArray<FPendingNotify>& Notifies);
	bool ApplyField(UObject* Object, const FRepLayout& Layout, int32 Index, const uint8* Data, uint32 Num, TArray<FPendingNotify>& Notifies);
	void RunNotifies(TArray<FPendingNotify>& Notifies);
	void ResolveReferencesTo(FNetworkGUID GUID);
	void ForgetClientActor(FNetworkGUID GUID, bool bDestroyCopy);
	void ClientTickSmoothing(float DeltaSeconds);
	void ClientNoteMovement(AActor* Actor, bool bSnap);
	void ClientCheckLocalController(AActor* Actor);

	// Remote calls (NetDriverRemoteCalls.cpp).
	bool HandleRemoteCall(UNetConnection* Connection, FNetReader& Reader);
	void QueueCall(UNetConnection* Connection, FNetworkGUID ActorGUID, bool bReliable, std::shared_ptr<const TArray<uint8>> Message);

	void RegisterGUID(FNetworkGUID GUID, UObject* Object);
	void UnregisterGUID(FNetworkGUID GUID);

	std::unique_ptr<INetTransport> Transport;
	TWeakObjectPtr<UWorld> World;
	bool bIsServer = false;
	double ElapsedTime = 0.0;
	int64 BytesSent = 0;
	int64 BytesReceived = 0;

	// Server.
	TArray<UNetConnection*> ClientConnections;
	TMap<FNetworkGUID, FServerActorInfo> ServerActors;
	TArray<FNetworkGUID> ServerActorOrder;
	// The same order, to the entries (stable: the map holds them by node).
	TArray<FServerActorInfo*> ServerActorInfoOrder;
	uint64 GatherFrame = 0;
	TArray<FNetworkGUID> GoneScratch;
	// Scratch of the writing side, kept between frames so that steady replication allocates nothing.
	TArray<uint8> ValueScratch;
	TArray<uint8> ActorFieldScratch;
	TArray<uint8> SubFieldScratch;
	TArray<uint8> SubobjectBlockScratch;
	TArray<UObject*> SubobjectScratch;
	TArray<FNetworkGUID> PresentScratch;
	TArray<uint8> MessageScratch;
	int32 DestroyedHandlerId = 0;
	uint32 NextGUID = 1;

	// Both: network ids and the objects they name.
	TMap<const UObject*, std::pair<FNetworkGUID, TWeakObjectPtr<UObject>>> ObjectToGUID;
	// The key the object has in ObjectToGUID is kept too: the object may be gone when its id is dropped.
	TMap<FNetworkGUID, std::pair<const UObject*, TWeakObjectPtr<UObject>>> GUIDToObject;

	// Client.
	UNetConnection* ServerConnection = nullptr;
	FURL ConnectURL;
	FString RefusalReason;
	FString ServerMapName;
	bool bServerHasBegunPlay = false;
	TMap<FNetworkGUID, FClientActor> ClientActors;
	// By object and field (FieldKey).
	TMap<uint64, FObjectReferenceField> ReferenceFields;
	TMap<FNetworkGUID, FMovementSmoothing> Smoothing;
	TWeakObjectPtr<APlayerController> LocalController;
	double NextTimeRequest = 0.0;
	int32 TimeSamples = 0;
	// The latest clock samples: (round trip, offset).
	TArray<std::pair<double, double>> ClockSamples;
	double ServerTimeOffset = 0.0;
	bool bHasServerTimeOffset = false;
	bool bConnectionLostNotified = false;
};
