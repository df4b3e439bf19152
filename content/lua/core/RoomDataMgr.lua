-- The room of the battle the lobby matched the player into.
RoomDataMgr = RoomDataMgr or { curRoomId = nil }

function RoomDataMgr.SetRoom(roomId)
    RoomDataMgr.curRoomId = roomId
end

return RoomDataMgr
