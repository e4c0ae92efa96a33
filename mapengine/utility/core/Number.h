#pragma once

#include "mapengine/utility/core/Object.h"
#include "mapengine/utility/core/String.h"

// Boxed numbers: a number with a text form. They keep Object's hashCode (0) and identity.
namespace zedor::core {

class Integer : public Object {
  public:
    explicit Integer(int value = 0) : value_(value) {}
    String toString() const override;
    virtual int getValue() const { return value_; }
    virtual void setValue(int value) { value_ = value; }
    // Stream extraction: leading white space skipped, stops at the first byte that cannot
    // continue the number; 0 when the text does not begin with one.
    static int parse(const String& text);

  private:
    int value_;
};

class Long : public Object {
  public:
    explicit Long(long long value = 0) : value_(value) {}
    String toString() const override;
    virtual long long getValue() const { return value_; }
    virtual void setValue(long long value) { value_ = value; }
    virtual operator long long() const { return value_; }

  private:
    long long value_;
};

class Float : public Object {
  public:
    explicit Float(float value = 0) : value_(value) {}
    // Fixed notation, six digits after the point.
    String toString() const override;
    virtual float getValue() const { return value_; }
    virtual void setValue(float value) { value_ = value; }

  private:
    float value_;
};

class Double : public Object {
  public:
    explicit Double(double value = 0) : value_(value) {}
    // Fixed notation, six digits after the point.
    String toString() const override;
    virtual double getValue() const { return value_; }
    virtual void setValue(double value) { value_ = value; }
    // As Integer::parse; 0 when the text does not begin with a number.
    static double parse(const String& text);
    static bool isNan(double value);

  private:
    double value_;
};

// text followed by the number's toString.
String operator+(const String& text, int value);
String operator+(const String& text, long long value);
String operator+(const String& text, float value);
String operator+(const String& text, double value);

}  // namespace zedor::core
