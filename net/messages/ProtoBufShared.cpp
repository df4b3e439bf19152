/*
 * Moves battle record bodies between records and network frames through function-local statics
 * that live as long as the process. Writing goes from record to stream to byte buffer to frame;
 * reading decodes from the view's bytes through the read stream. Both methods reset their stream
 * first, since it still holds the previous call's state.
 */
#include "net/messages/ProtoBufShared.h"

#include "engine/EngineLogger.h"
#include "net/codec/ProtoReader.h"
#include "net/codec/ProtoWriter.h"
#include "net/messages/BaseCons.h"
#include "net/messages/BaseStructRecv.h"
#include "net/messages/BattleRecord.h"

namespace NetDriver {

NativeMemoryStream& ProtoBufShared::shareMem() {
    static NativeMemoryStream stream;
    return stream;
}

MemoryStream& ProtoBufShared::shareMem2() {
    static MemoryStream stream(1024);
    return stream;
}

std::vector<std::uint8_t>& ProtoBufShared::GetBuffer(int size) {
    static std::vector<std::uint8_t> buffer(1024);
    // Growing replaces the vector, so earlier contents and data pointers are lost. After a call
    // for 1500, one for 200 gets the same 1500 bytes.
    if (size > 0 && buffer.size() < static_cast<std::size_t>(size))
        buffer = std::vector<std::uint8_t>(static_cast<std::size_t>(size));
    return buffer;
}

bool ProtoBufShared::WriteBody(const GameMsg::BattleRecord& record, BaseCons& frame) {
    MemoryStream& stream = shareMem2();
    stream.SetLength(0);
    {
        ProtoWriter writer(stream);
        if (!record.Write(writer)) {
            writer.Finish();
            stream.SetLength(0);
            Engine::EngineLogger::LogErrorFormat("Write {0} error: {1}", record.Name(), writer.Error());
            return false;
        }
    }
    stream.SetPosition(0);
    const int n = stream.Length();
    // The buffer may be longer than the body and hold old bytes past n, so n goes along with it.
    std::vector<std::uint8_t>& bytes = GetBuffer(n);
    stream.Read(bytes.data(), n);
    return frame.WriteFixedData(bytes.data(), n);
}

bool ProtoBufShared::ReadBody(const BaseStructRecv& view, GameMsg::BattleRecord& record, std::string& error) {
    NativeMemoryStream& stream = shareMem();
    stream.Reset(view.Body(), view.mLength);
    record.Clear();
    ProtoReader reader(stream.Data(), static_cast<int>(stream.Length()));
    const bool ok = record.Read(reader);
    // Set on failure too, so the stream shows where decoding stopped.
    stream.SetPosition(reader.Position());
    if (!ok) error = reader.Error();
    return ok;
}

}  // namespace NetDriver
