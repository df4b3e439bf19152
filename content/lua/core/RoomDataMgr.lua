-- The room of the battle the lobby matched the player into.
RoomDataMgr = RoomDataMgr or { curRoomId = 0 }  -- 0 outside a room

function RoomDataMgr.SetRoom(roomId)
    RoomDataMgr.curRoomId = roomId
end

return RoomDataMgr
