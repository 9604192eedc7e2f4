#include <vector>
#include <gtest/gtest.h>
#include <low/b.h>
#include <high/c.h>
#include <low/../high/c.h>
