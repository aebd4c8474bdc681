/*
 * Stands in where no audio can be played: createPlayer hands out players that remember the source
 * they are given, so source() stays right, but ignore volume and rewind and answer play() with an
 * error.
 */
#include "alarm_output.h"

namespace budtick::core {
namespace {

class NullAlarmPlayer final : public AlarmPlayer {
public:
    explicit NullAlarmPlayer(std::string src)
        : m_source(std::move(src))
    {
    }
    const std::string& source() const override { return m_source; }
    void setSource(const std::string& src) override { m_source = src; }
    void setVolume(double) override {}
    void rewind() override {}
    Result<void> play() override { return Error{"audio output is not available"}; }

private:
    std::string m_source;
};

}  // namespace

std::unique_ptr<AlarmPlayer> NullAlarmOutput::createPlayer(const std::string& src)
{
    return std::make_unique<NullAlarmPlayer>(src);
}

}  // namespace budtick::core
