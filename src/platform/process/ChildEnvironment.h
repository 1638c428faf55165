#pragma once

#include <QByteArray>
#include <QProcessEnvironment>

// Settings this process gives itself through environment variables (the
// toolkit reads some of them nowhere else) that the programs it starts must
// not inherit: they get the environment the user started us with.
namespace child_environment {

// Sets `name` for this process; the programs it starts see the value it had before.
void setForThisProcess(const char* name, const QByteArray& value);

// This process's environment without the settings it gave itself.
QProcessEnvironment forChildren();

}  // namespace child_environment
