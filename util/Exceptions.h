#pragma once
// The failure kinds the program throws where a failure propagates. Each records the stack at the
// point it was thrown, so the boundary that catches it can log where it came from.
#include <exception>
#include <stdexcept>
#include <string>

namespace Util {

// The call stack of the calling thread, one frame per line, demangled where possible.
std::string CurrentStackTrace(int skipFrames = 0);

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message);
    const std::string& StackTrace() const { return stackTrace_; }

private:
    std::string stackTrace_;
};

class ArgumentException : public Exception {
public:
    using Exception::Exception;
};

class ArgumentOutOfRangeException : public ArgumentException {
public:
    ArgumentOutOfRangeException(const std::string& paramName, const std::string& message)
        : ArgumentException(message + " (Parameter '" + paramName + "')"), paramName_(paramName) {}
    const std::string& ParamName() const { return paramName_; }

private:
    std::string paramName_;
};

class InvalidCastException : public Exception {
public:
    using Exception::Exception;
};

class InvalidOperationException : public Exception {
public:
    using Exception::Exception;
};

class IOException : public Exception {
public:
    using Exception::Exception;
};

// The stack recorded by a Util::Exception, or the current stack for any other failure.
std::string StackTraceOf(const std::exception& e);

}  // namespace Util
